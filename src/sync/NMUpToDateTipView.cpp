/*
 * Builds a panel that stacks a picture, a bold title and a description in the middle, with two
 * full-width round buttons pinned to its bottom. layoutContent places everything again after each
 * text change and each resize. It measures each text at the panel's width less 32 on each side and
 * centres the pair vertically. It hangs the picture 32 above the title and stacks the buttons
 * upward from the bottom edge. setTipText justifies both texts, while setMessageText aligns them
 * left.
 */
#include "NMUpToDateTipView.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMIconImages.h"
#include "PickerSetters.h"
#include "ThemeManager.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace nm {

// Text wrapped to the widget's width, justified (the last line as it is), every line of one
// fixed height with the glyphs centred in it.
class NMUpToDateTipText : public QWidget {
public:
    NMUpToDateTipText(const QFont &font, qreal lineHeight, const ColorPicker &color, QWidget *parent)
        : QWidget(parent), font_(font), lineHeight_(lineHeight), color_(color)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The repaint makes paintEvent take the pen colour from color_ again, so the text follows
        // a theme change.
        ThemeManager::sharedInstance().bind(this, QStringLiteral("tipText"), [this](ThemeVersion) { update(); });
    }
    QString text() const { return text_; }
    void setText(const QString &text)
    {
        text_ = text;
        update();
    }
    void setJustified(bool justified)
    {
        justified_ = justified;
        update();
    }
    // Gives the line count times the fixed line height, for example 3 lines at 28 give 84. Empty
    // text takes no height, so layoutContent gives that label no room.
    qreal heightForWidth(qreal width) const { return text_.isEmpty() ? 0 : lineCount(width) * lineHeight_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(color_.current());
        QTextLayout layout(shownText(), font_);
        lay(layout, width());
        layout.draw(&p, QPointF(0, 0));
    }

private:
    // Used both to paint and to measure, so the height that heightForWidth reports matches the
    // lines drawn. Each line sits at n times the line height plus half its spare room: with a
    // height of 28 and a font line of 21, the third line goes at 56 + 3.5 = 59.5.
    int lay(QTextLayout &layout, qreal width) const
    {
        QTextOption option(justified_ ? Qt::AlignJustify : Qt::AlignLeft);
        // A word wider than the line is broken anywhere, so no line runs past the width.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int n = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++n) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, n * lineHeight_ + (lineHeight_ - line.height()) / 2));
        }
        layout.endLayout();
        return n;
    }
    // A text layout breaks lines only at line separators.
    QString shownText() const { return QString(text_).replace(QLatin1Char('\n'), QChar::LineSeparator); }
    int lineCount(qreal width) const
    {
        QTextLayout layout(shownText(), font_);
        return lay(layout, width);
    }

    QString text_;
    bool justified_ = true;
    QFont font_;
    qreal lineHeight_;
    ColorPicker color_;
};

namespace {
// A round button: its colour, a white title in the regular font of size 14 that shrinks to fit.
class RoundButton : public QAbstractButton {
public:
    RoundButton(const QColor &color, QWidget *parent) : QAbstractButton(parent), color_(color)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QAbstractButton::changeEvent(event);
        if (event->type() == QEvent::EnabledChange) {
            setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
            update();
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A disabled button shows it: faded, and it takes no click.
        if (!isEnabled())
            p.setOpacity(0.4);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? color_.darker(115) : color_);
        // The cap of 27 is half of kButtonHeight (54), so a full-height button is a pill whose
        // text room excludes both rounded ends.
        const qreal radius = std::min(27.0, height() / 2.0);
        p.drawRoundedRect(QRectF(rect()), radius, radius);
        QFont font = nm_normalFontWithSize(14);
        const qreal room = width() - 2 * radius;
        const qreal needed = QFontMetricsF(font).horizontalAdvance(text());
        // The font shrinks in proportion to the room. For example, room 200 and needed 250 take
        // size 14 to 11.2, never below 8. When there is no room at all the size is left alone.
        if (needed > room && room > 0)
            font.setPointSizeF(std::max(8.0, font.pointSizeF() * room / needed));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }

private:
    QColor color_;
};

// The "data_sync" picture at its natural size.
class PictureView : public QWidget {
public:
    explicit PictureView(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The size is fixed here from the painted image, and layoutContent only moves this view.
        resize(NMIconImages::paintedImageSize(QStringLiteral("data_sync")).toSize());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QPixmap image = NMIconImages::paintedImage(QStringLiteral("data_sync"));
        p.drawPixmap(QRectF(rect()), image, QRectF(image.rect()));
    }
};

constexpr qreal kSide = 32;
constexpr qreal kButtonHeight = 54;
constexpr qreal kBottomInset = 0; // the phone window has no bottom safe area
} // namespace

NMUpToDateTipView::NMUpToDateTipView(QWidget *parent) : QWidget(parent)
{
    dk_setBackgroundColorPicker(this, dk_popupBackgroundColor());
    imageView_ = new PictureView(this);
    imageView_->setObjectName(QStringLiteral("upToDateImage"));
    // Title at bold 18 on 28-high lines and description at 14 on 24-high lines, each with a dark
    // and a light colour.
    tipLabel_ = new NMUpToDateTipText(nm_blodFontWithSize(18), 28, ColorPicker::fromRGB(0x111111, 0xFFFFFF), this);
    tipLabel_->setObjectName(QStringLiteral("upToDateTitle"));
    desLabel_ = new NMUpToDateTipText(nm_normalFontWithSize(14), 24, ColorPicker::fromRGB(0x555555, 0xBBBBBB), this);
    desLabel_->setObjectName(QStringLiteral("upToDateDescription"));
    auto *no = new RoundButton(QColor(0x35, 0x2E, 0x32), this);
    no->setObjectName(QStringLiteral("upToDateNo"));
    no->setText(NMLocalizedString(QStringLiteral("icloud_db_update_no")));
    noButton_ = no;
    auto *yes = new RoundButton(QColor(0x67, 0x6A, 0x6D), this);
    yes->setObjectName(QStringLiteral("upToDateYes"));
    yes->setText(NMLocalizedString(QStringLiteral("icloud_db_update_yes")));
    yesButton_ = yes;
    setTipText(NMLocalizedString(QStringLiteral("icloud_db_update_title")),
               NMLocalizedString(QStringLiteral("icloud_db_update_tip")));
}

void NMUpToDateTipView::setTipText(const QString &tipText, const QString &desText)
{
    // The alignment is set before the text, so the layoutContent that follows measures in the mode
    // that will be painted.
    tipLabel_->setJustified(true);
    desLabel_->setJustified(true);
    tipLabel_->setText(tipText);
    desLabel_->setText(desText);
    layoutContent();
}

void NMUpToDateTipView::setMessageText(const QString &title, const QString &description)
{
    tipLabel_->setJustified(false);
    desLabel_->setJustified(false);
    tipLabel_->setText(title);
    desLabel_->setText(description);
    layoutContent();
}

QString NMUpToDateTipView::tipText() const { return tipLabel_->text(); }
QString NMUpToDateTipView::desText() const { return desLabel_->text(); }
QWidget *NMUpToDateTipView::tipLabel() const { return tipLabel_; }
QWidget *NMUpToDateTipView::desLabel() const { return desLabel_; }

void NMUpToDateTipView::setButtonsHidden(bool hidden)
{
    yesButton_->setHidden(hidden);
    noButton_->setHidden(hidden);
}

void NMUpToDateTipView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void NMUpToDateTipView::layoutContent()
{
    // Clamped at zero so that a panel narrower than both margins gets no negative widths.
    const qreal w = std::max<qreal>(0, width() - 2 * kSide);
    const qreal tipH = tipLabel_->heightForWidth(w);
    const qreal desH = desLabel_->heightForWidth(w);
    // Only the two text heights are centred, not the 24 gap between them. For example, height 800,
    // title 56 and description 72 give top 336, the description at 416 and the picture's bottom
    // edge at 304.
    const qreal top = std::round((height() - tipH - desH) / 2);
    tipLabel_->setGeometry(QRectF(kSide, top, w, tipH).toRect());
    desLabel_->setGeometry(QRectF(kSide, top + tipH + 24, w, desH).toRect());
    // When the texts are tall, this top can go above the panel.
    imageView_->move(int((width() - imageView_->width()) / 2), int(top) - 32 - imageView_->height());
    // The no button sits 10 above the bottom and yes sits 16 above no. For example, height 800
    // puts no at 736 and yes at 666.
    const qreal noTop = height() - kBottomInset - 10 - kButtonHeight;
    noButton_->setGeometry(QRectF(kSide, noTop, w, kButtonHeight).toRect());
    yesButton_->setGeometry(QRectF(kSide, noTop - 16 - kButtonHeight, w, kButtonHeight).toRect());
}

} // namespace nm
