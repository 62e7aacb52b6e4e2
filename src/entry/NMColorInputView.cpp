/*
 * Keeps one accepted hex colour string in current_ and mirrors it in a line edit restricted by
 * HexValidator. The view paints a rounded background, a preview circle filled from current_ and a
 * "#" label, and lays the field out to their right. Editing ends either through return, which
 * clears focus, or through focus loss; both reach textFieldDidEndEditing, which accepts six digits
 * or restores the field.
 */
#include "NMColorInputView.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "HexColor.h"
#include "NMTextFieldClearView.h"
#include "NMToast.h"
#include "ThemeManager.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QValidator>

using namespace nm;

namespace {
// Hexadecimal digits only, at most six; an edit that breaks this is not taken.
class HexValidator : public QValidator {
public:
    using QValidator::QValidator;
    // An empty field and one to five digits are Intermediate, so typing can continue; only six
    // digits are Acceptable.
    State validate(QString &input, int &) const override
    {
        if (input.size() > 6)
            return Invalid;
        for (QChar c : input)
            if (!QStringLiteral("0123456789ABCDEFabcdef").contains(c))
                return Invalid;
        return input.size() == 6 ? Acceptable : Intermediate;
    }
};
} // namespace

NMColorInputView::NMColorInputView(QWidget *parent) : QWidget(parent)
{
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("hexField"));
    field_->setFrame(false);
    field_->setFont(nm_normalFontWithSize(24));
    field_->setValidator(new HexValidator(field_));
    clearView_ = new NMTextFieldClearView(field_, 38, 18);
    // Return only drops focus. The FocusOut filter then does the end-of-editing work, so both
    // paths run it the same way.
    connect(field_, &QLineEdit::returnPressed, this, [this] { field_->clearFocus(); });
    class FocusOut : public QObject {
    public:
        // The filter is a child of the field, so it is deleted with the field. It never consumes
        // the event.
        FocusOut(NMColorInputView *owner, QLineEdit *field) : QObject(field), owner_(owner) { field->installEventFilter(this); }
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::FocusOut)
                owner_->textFieldDidEndEditing();
            return false;
        }
        NMColorInputView *owner_;
    };
    new FocusOut(this, field_);
    ThemeManager::sharedInstance().bind(this, QStringLiteral("input"), [this](ThemeVersion v) {
        QPalette pal = field_->palette();
        // A transparent base lets the painted rounded background show through the field.
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, dk_commonTextColor().color(v));
        field_->setPalette(pal);
        update();
    });
}

void NMColorInputView::setCurrentColorHexString(const QString &hex)
{
    current_ = hex;
    // The field shows at most the first six characters, while current_ keeps the full string.
    field_->setText(hex.left(6));
    update();
}

QRectF NMColorInputView::colorViewRect() const
{
    // The preview is a square inset by 10 points; a 60-high view gives a 40-point circle at (10,
    // 10).
    const qreal side = height() - 20;
    return QRectF(10, 10, side, side);
}

void NMColorInputView::textFieldDidEndEditing()
{
    const QString text = field_->text().toUpper();
    if (text.size() == 6) {
        setCurrentColorHexString(text);
        return;
    }
    NMToast::toastErrorInfo(QStringLiteral("HEX颜色字符串需要6位"));
    field_->setText(current_.left(6));
}

void NMColorInputView::resizeEvent(QResizeEvent *)
{
    // The field starts 5 points after the preview, then the 24-wide "#" box and 5 more. In a
    // 60-high view, x is 84 (50 + 34), and the field keeps 10 points free on the right.
    const qreal x = colorViewRect().right() + 5 + 24 + 5;
    field_->setGeometry(int(x), 0, int(width() - x - 10), height());
}

void NMColorInputView::paintEvent(QPaintEvent *)
{
    const ThemeVersion v = ThemeManager::sharedInstance().themeVersion();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bg;
    bg.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(bg, dk_categoryInputBgColor().color(v));
    const QRectF c = colorViewRect();
    QColor fill = colorWithHexString(current_);
    p.setPen(Qt::NoPen);
    // When the string gives no valid colour, the circle is drawn transparent.
    p.setBrush(fill.isValid() ? fill : QColor(Qt::transparent));
    p.drawEllipse(c);
    p.setPen(dk_commonTextColor().color(v));
    p.setFont(nm_normalFontWithSize(24));
    // The "#" is right-aligned in its 24-point box so that it sits against the field; the -1 lifts
    // it by one point.
    p.drawText(QRectF(c.right() + 5, -1, 24, height()), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("#"));
}
