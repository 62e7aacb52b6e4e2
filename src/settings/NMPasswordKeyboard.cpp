/*
 * Builds a ten-key digit pad of custom-painted buttons and fades and scales them in and out
 * through the shared AnimationManager. The keyboard holds the target opacity and scale. Each key
 * reads the current animated values from keysAlpha() and keysScale() while painting, and each
 * animation step repaints every key. The keys are created lazily on the first show or resize, and
 * later resizes only re-run layoutKeys. Clicks and typed digits both pass the acceptsTaps() gate
 * before numberTapped calls the handler and then the peek feedback.
 */
#include "NMPasswordKeyboard.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "ControlExtensions.h"
#include "NMBasePresentNavController.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "SpringAnimation.h"
#include "ThemeManager.h"

#include <QMouseEvent>
#include <QPainter>

namespace nm {

namespace {
// Show and dismiss register their animations under these same two keys on this keyboard, and
// keysAlpha/keysScale read the values back under them.
const QString kAlphaKey = QStringLiteral("keysAlpha");
const QString kScaleKey = QStringLiteral("keysScale");

class KeyButton : public QAbstractButton {
public:
    KeyButton(const QString &digit, NMPasswordKeyboard *keyboard) : QAbstractButton(keyboard), keyboard_(keyboard)
    {
        setText(digit);
        setFont(nm_numberFontWithSize(32));
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Draws only the digit, with no background. The opacity and the scale come from the keyboard,
    // so all ten keys animate as one. Below 0.001 opacity the paint is skipped entirely.
    void paintEvent(QPaintEvent *) override
    {
        const qreal alpha = keyboard_->keysAlpha();
        if (alpha <= 0.001)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(alpha);
        const qreal s = keyboard_->keysScale();
        // Translating to the centre, scaling, and translating back makes the scale pivot on the
        // key's middle. At scale 0.1, a 74-point key's digit shrinks toward its centre rather than
        // toward its top-left corner.
        const QPointF c = QRectF(rect()).center();
        p.translate(c);
        p.scale(s, s);
        p.translate(-c);
        p.setFont(font());
        p.setPen(dk_commonTextColor().current());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        // Hidden or faded keys take nothing, not even the press halo.
        if (!keyboard_->acceptsTaps()) {
            // An ignored press goes on to the parent instead of starting the button's pressed
            // state, so neither a halo nor a clicked signal follows.
            e->ignore();
            return;
        }
        QAbstractButton::mousePressEvent(e);
    }

private:
    // Not owned here: the keyboard is also the button's Qt parent.
    NMPasswordKeyboard *keyboard_;
};
} // namespace

NMPasswordKeyboard::NMPasswordKeyboard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NMPasswordKeyboard"));
    // A theme change only needs a repaint, because paintEvent fetches the text colour on every
    // paint.
    ThemeManager::sharedInstance().bind(this, QStringLiteral("keyColor"), [this](ThemeVersion) {
        for (QAbstractButton *key : std::as_const(items_))
            key->update();
    });
}

QStringList NMPasswordKeyboard::numberStrings()
{
    return {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
            QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("0")};
}

// Keys are appended in numberStrings() order, so index 9 is "0", which layoutKeys puts in the
// middle of the last row. Both callers check loaded_ first, so this runs once.
void NMPasswordKeyboard::build()
{
    for (const QString &digit : numberStrings()) {
        auto *key = new KeyButton(digit, this);
        nm_addTouchAnimationsWithScale(key, 1.85, 23);
        connect(key, &QAbstractButton::clicked, this, [this, digit] {
            // The gate is checked again at click time, because input may have been turned off or
            // the keys dismissed between the press and the release.
            if (acceptsTaps())
                numberTapped(digit);
        });
        key->show();
        items_.append(key);
    }
    // loaded_ is set before the layout so that later resize events only lay the keys out again.
    loaded_ = true;
    layoutKeys();
}

// Only passing true changes anything. It makes acceptsTaps() false until showAnimated(), and it
// sets the same alpha 0 and scale 0.1 that dismissAnimated() ends on. Passing false leaves shown_,
// alpha_ and scale_ as they were.
void NMPasswordKeyboard::setDismissWhenLayout(bool dismiss)
{
    dismissWhenLayout_ = dismiss;
    if (dismiss) {
        shown_ = false;
        alpha_ = 0;
        scale_ = 0.1;
    }
}

void NMPasswordKeyboard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!loaded_)
        build();
}

void NMPasswordKeyboard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!loaded_)
        build();
    else
        layoutKeys();
}

// Spreads three columns across the width and four rows down the height. For example, with width
// 300 and the 74-point key, colStep is 74 + (300 - 222) / 2 = 113, so the columns start at 0, 113
// and 226, and the last one ends at 300.
void NMPasswordKeyboard::layoutKeys()
{
    const qreal e = NMBasePresentNavController::nm_isLandScape() ? kLandscapeKeySize : kKeySize;
    const qreal colStep = e + (width() - 3 * e) / 2;
    const qreal rowStep = e + (height() - 4 * e) / 3;
    for (int i = 0; i < items_.size(); ++i) {
        // Index 9 ("0") gets column 1 and row 9 / 3 = 3.
        const int col = i == 9 ? 1 : i % 3;
        const int row = i / 3;
        items_[i]->setGeometry(QRectF(colStep * col, rowStep * row, e, e).toRect());
    }
}

qreal NMPasswordKeyboard::keysAlpha() const { return AnimationManager::shared().value(this, kAlphaKey, alpha_); }
qreal NMPasswordKeyboard::keysScale() const { return AnimationManager::shared().value(this, kScaleKey, scale_); }

// shown_ turns on at once, so taps are accepted while the keys are still springing in.
void NMPasswordKeyboard::showAnimated()
{
    shown_ = true;
    auto &am = AnimationManager::shared();
    // The start values are read before the targets change, so a dismiss that is interrupted
    // springs back from wherever it had reached.
    const qreal fromAlpha = keysAlpha(), fromScale = keysScale();
    alpha_ = 1;
    scale_ = 1;
    auto repaint = [this](double) {
        for (QAbstractButton *key : std::as_const(items_))
            key->update();
    };
    // Opacity and scale use identical spring parameters, so they stay in step.
    auto a = SpringAnimation::make(fromAlpha, 1, 0.5, 0.3, 3);
    a->setUpdateHandler(repaint);
    am.add(this, kAlphaKey, a);
    auto s = SpringAnimation::make(fromScale, 1, 0.5, 0.3, 3);
    s->setUpdateHandler(repaint);
    am.add(this, kScaleKey, s);
}

// shown_ is cleared first, so taps stop immediately even though the keys stay visible during the
// 0.25 s fade.
void NMPasswordKeyboard::dismissAnimated()
{
    shown_ = false;
    auto &am = AnimationManager::shared();
    const qreal fromAlpha = keysAlpha(), fromScale = keysScale();
    alpha_ = 0;
    scale_ = 0.1;
    auto repaint = [this](double) {
        for (QAbstractButton *key : std::as_const(items_))
            key->update();
    };
    auto a = BasicAnimation::make(fromAlpha, 0, 0.25);
    a->setUpdateHandler(repaint);
    am.add(this, kAlphaKey, a);
    auto s = BasicAnimation::make(fromScale, 0.1, 0.25);
    s->setUpdateHandler(repaint);
    am.add(this, kScaleKey, s);
}

// The handler is optional, but the feedback fires either way.
void NMPasswordKeyboard::numberTapped(const QString &digit)
{
    if (handler_)
        handler_(digit);
    nm_peekFeedback();
}

// Accepts only one of the ten digit strings, and only when a tap would be accepted. For example,
// "a" or "12" returns false, with no handler call and no feedback.
bool NMPasswordKeyboard::typeDigit(const QString &digit)
{
    if (!acceptsTaps() || !numberStrings().contains(digit))
        return false;
    numberTapped(digit);
    return true;
}

} // namespace nm
