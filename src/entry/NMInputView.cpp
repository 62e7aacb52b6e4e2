#include "NMInputView.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "NMCategoryEditing.h"
#include "NMIconImages.h"
#include "ThemeManager.h"

#include <QAction>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

using namespace nm;

NMInputView::NMInputView(QWidget *parent) : QWidget(parent)
{
    textField_ = new QLineEdit(this);
    textField_->setObjectName(QStringLiteral("nameField"));
    textField_->setFrame(false);
    textField_->setFont(nm_normalFontWithSize(16));
    textField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    auto *clear = new QAction(textField_);
    clear->setObjectName(QStringLiteral("clearText"));
    textField_->addAction(clear, QLineEdit::TrailingPosition);
    connect(clear, &QAction::triggered, textField_, [this] { textField_->clear(); });
    auto showClear = [this, clear] { clear->setVisible(textField_->hasFocus() && !textField_->text().isEmpty()); };
    connect(textField_, &QLineEdit::textChanged, this, showClear);
    connect(textField_, &QLineEdit::returnPressed, textField_, [this] { textField_->clearFocus(); });
    clear->setVisible(false);
    ThemeManager::sharedInstance().bind(this, QStringLiteral("input"), [this, clear](ThemeVersion v) {
        QPalette pal = textField_->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, dk_commonTextColor().color(v));
        pal.setColor(QPalette::PlaceholderText, dk_dimTextColor().color(v));
        textField_->setPalette(pal);
        clear->setIcon(QIcon(NMIconImages::image(QStringLiteral("icon_tf_clear"), QSizeF(14, 14), dk_dimTextColor().color(v))));
        update();
    });
    // The clear image shows while the field is being edited.
    class Focus : public QObject {
    public:
        Focus(QLineEdit *field, QAction *clear) : QObject(field), clear_(clear) { field->installEventFilter(this); }
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
                clear_->setVisible(e->type() == QEvent::FocusIn && !static_cast<QLineEdit *>(o)->text().isEmpty());
            return false;
        }
        QAction *clear_;
    };
    new Focus(textField_, clear);
}

void NMInputView::setPaddingInsets(const QMargins &insets)
{
    padding_ = insets;
    textField_->setGeometry(rect().marginsRemoved(padding_));
}

void NMInputView::setCornerRadius(double radius)
{
    cornerRadius_ = radius;
    update();
}

bool NMInputView::validateInputText()
{
    const QString trimmed = NMCategoryEditing::trimmedName(textField_->text());
    if (trimmed != textField_->text())
        textField_->setText(trimmed);
    return trimmed.size() <= NMCategoryEditing::kMaxTitleLength;
}

void NMInputView::resizeEvent(QResizeEvent *) { textField_->setGeometry(rect().marginsRemoved(padding_)); }

void NMInputView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    p.fillPath(path, dk_categoryInputBgColor().current());
}
