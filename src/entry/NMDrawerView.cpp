#include "NMDrawerView.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMCalculator.h"
#include "NMEntryImages.h"
#include "PickerSetters.h"
#include "ThemeManager.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace nm;

NMDrawerView::NMDrawerView(QWidget *parent) : QWidget(parent)
{
    NMCalculator::setupNumberMaxLength(7);

    colorBgView = new QWidget(this);
    colorBgView->setAutoFillBackground(true);

    lastestExpressionLabel = new Label(QStringLiteral("0"), this);
    lastestExpressionLabel->setFont(nm_numberFontWithSize(16));
    lastestExpressionLabel->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lastestExpressionLabel->setLineBreakMode(Qt::ElideLeft);
    dk_setTextColorPicker(lastestExpressionLabel, dk_dimTextColor());
    lastestExpressionLabel->hide();

    priceLabel = new Label(QStringLiteral("0.00"), this);
    priceLabel->setFont(nm_numberFontWithSize(44));
    priceLabel->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    priceLabel->setAdjustsFontSizeToFitWidth(true);
    dk_setTextColorPicker(priceLabel, dk_commonTextColor());

    priceRemarkLabel = new Label(this);
    priceRemarkLabel->setFont(nm_normalFontWithSize(12));
    priceRemarkLabel->setTextAlignment(Qt::AlignCenter);
    priceRemarkLabel->setTextColor(Qt::white);
    priceRemarkLabel->setAutoFillBackground(true);

    categoryPickerView = new NMCategoryPickerView(this);

    tagLabel = new Label(this);
    tagLabel->setFont(nm_normalFontWithSize(14));
    tagLabel->setUserInteractionEnabled(true);
    dk_setTextColorPicker(tagLabel, dk_commonTextColor());
    connect(tagLabel, &Label::clicked, this, [this] {
        if (didTapTagLabelHandler)
            didTapTagLabelHandler(tagLabel->geometry().bottom() + 50);
    });

    remarkLabel = new Label(this);
    remarkLabel->hide();

    textView = new QPlainTextEdit(this);
    textView->setFont(nm_normalFontWithSize(14));
    textView->setFrameShape(QFrame::NoFrame);
    textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView->viewport()->setAutoFillBackground(false);
    textView->setStyleSheet(QStringLiteral("background: transparent;"));
    textView->setPlaceholderText(NMLocalizedString(QStringLiteral("remark")) + QStringLiteral("..."));
    textView->installEventFilter(this);
    ThemeManager::sharedInstance().bind(textView, QStringLiteral("text"), [this](ThemeVersion v) {
        QPalette pal = textView->palette();
        pal.setColor(QPalette::Text, dk_commonTextColor().color(v));
        pal.setColor(QPalette::PlaceholderText, dk_dimTextColor().color(v));
        textView->setPalette(pal);
    });
    connect(textView, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = textView->toPlainText();
        remarkLabel->setText(t.isEmpty() ? NMLocalizedString(QStringLiteral("remark")) + QStringLiteral("...") : t);
    });

    timeDisplayLabel = new Label(this);
    timeDisplayLabel->setFont(nm_numberFontWithSize(13));
    timeDisplayLabel->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    timeDisplayLabel->setUserInteractionEnabled(true);
    dk_setTextColorPicker(timeDisplayLabel, dk_dimTextColor());
    connect(timeDisplayLabel, &Label::clicked, this, [this] {
        if (didTapTimerHandler)
            didTapTimerHandler(date_);
    });

    imageView = new Label(this);
    imageView->setUserInteractionEnabled(true);
    imageView->hide();
    placeholderImageView = new Label(this);
    placeholderImageView->setUserInteractionEnabled(true);
    for (Label *l : {imageView, placeholderImageView})
        connect(l, &Label::clicked, this, [this] {
            if (didTapCameraHandler)
                didTapCameraHandler(image_);
        });
    ThemeManager::sharedInstance().bind(placeholderImageView, QStringLiteral("icon"), [this](ThemeVersion) { refreshPhoto(); });

    setDate(QDateTime::currentDateTime());
}

void NMDrawerView::showExpression()
{
    expressionShown_ = true;
    lastestExpressionLabel->show();
}

void NMDrawerView::dismissExpression()
{
    expressionShown_ = false;
    lastestExpressionLabel->hide();
}

void NMDrawerView::setDate(const QDateTime &date)
{
    date_ = date;
    timeDisplayLabel->setText(date.toString(QStringLiteral("yyyy/MM/dd HH:mm")));
}

void NMDrawerView::setImage(const QImage &image)
{
    image_ = image;
    refreshPhoto();
}

void NMDrawerView::refreshPhoto()
{
    const qreal side = 30;
    const qreal scale = devicePixelRatioF();
    if (!image_.isNull()) {
        QPixmap pm(QSize(int(side * scale), int(side * scale)));
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, side, side), 5, 5);
        p.setClipPath(clip);
        const QImage scaled = image_.scaled(QSize(int(side * scale), int(side * scale)), Qt::KeepAspectRatioByExpanding,
                                            Qt::SmoothTransformation);
        p.drawImage(QRectF(0, 0, side, side), scaled);
        p.end();
        imageView->setAttributedText({});
        imageView->setProperty("nm_photo", pm);
    }
    // The photo and the camera icon are painted through their palettes' brushes.
    const QPixmap icon = NMEntryImages::image(QStringLiteral("icon_camera"), QSizeF(24, 24), dk_iconColor().current());
    QPalette pal = placeholderImageView->palette();
    pal.setBrush(QPalette::Window, Qt::transparent);
    placeholderImageView->setPalette(pal);
    placeholderImageView->setProperty("nm_photo", icon);
    imageView->setVisible(!image_.isNull());
    placeholderImageView->setVisible(image_.isNull());
    imageView->update();
    placeholderImageView->update();
}

bool NMDrawerView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == textView && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        if (remarkEditingHandler)
            remarkEditingHandler(event->type() == QEvent::FocusIn);
    }
    if ((watched == imageView || watched == placeholderImageView) && event->type() == QEvent::Paint) {
        auto *w = static_cast<QWidget *>(watched);
        const QPixmap pm = w->property("nm_photo").value<QPixmap>();
        if (!pm.isNull()) {
            QPainter p(w);
            const QSizeF s = pm.deviceIndependentSize();
            p.drawPixmap(QPointF((w->width() - s.width()) / 2, (w->height() - s.height()) / 2), pm);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void NMDrawerView::resizeEvent(QResizeEvent *) { layoutViews(); }

void NMDrawerView::layoutViews()
{
    imageView->installEventFilter(this);
    placeholderImageView->installEventFilter(this);
    const int W = width(), H = height();
    colorBgView->setGeometry(rect());
    lastestExpressionLabel->setGeometry(15, 6, W - 30, 22);
    priceLabel->setGeometry(90, 28, W - 105, 52);
    const int badgeW = priceRemarkLabel->width() > 0 ? priceRemarkLabel->width() : 50;
    priceRemarkLabel->setGeometry(15, 44, badgeW, 20);
    const int bottomH = 44;
    categoryPickerView->setGeometry(0, 88, W, std::max(0, H - 88 - bottomH));
    const int by = H - bottomH;
    tagLabel->setGeometry(15, by, 95, bottomH);
    textView->setGeometry(112, by + 8, W - 112 - 170, bottomH - 12);
    remarkLabel->setGeometry(textView->geometry());
    timeDisplayLabel->setGeometry(W - 170, by, 115, bottomH);
    imageView->setGeometry(W - 50, by + 2, 40, 40);
    placeholderImageView->setGeometry(imageView->geometry());
    refreshPhoto();
}
