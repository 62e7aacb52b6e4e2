/*
 * Lays out a string as one Label per character and bobs each label vertically with a repeating,
 * autoreversing animation stored under the "moveY" key on that label. start() staggers the labels
 * through delayed callbacks and keeps their ids, so stop() can cancel those that have not fired
 * yet. Changing the text stops the animation, rebuilds the labels and restarts the animation only
 * if it was running.
 */
#include "NMNumberLoadingView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "FontExtensions.h"
#include "Label.h"
#include "TimingCurve.h"

#include <cmath>

namespace nm {

namespace {
const QString kMoveY = QStringLiteral("moveY");

// The bob's curve: control points (0.77, 0) and (0.175, 1).
class BobAnimation : public Animation {
public:
    BobAnimation()
    {
        setFromValue(0);
        setToValue(-5);
    }
    double duration() const override { return 0.5; }

protected:
    double valueAt(double t, bool &done) override
    {
        // t is elapsed time; one pass lasts 0.5 s. x is that time scaled to 0..1 and clamped, so t
        // = 0.25 gives x = 0.5 on the bezier curve.
        done = t >= 0.5;
        const double x = std::min(1.0, t / 0.5);
        return from_ + (to_ - from_) * cubicBezier(0.77, 0, 0.175, 1, x);
    }
};
} // namespace

NMNumberLoadingView::NMNumberLoadingView(QWidget *parent) : QWidget(parent), font_(nm_normalFontWithSize(14))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NMNumberLoadingView::setLoadingNumberStr(const QString &text)
{
    // The same text returns early, so a running bob is neither restarted nor rebuilt.
    if (text == text_)
        return;
    const bool wasRunning = animating_;
    stop();
    text_ = text;
    qDeleteAll(elements_);
    elements_.clear();
    qreal x = 0;
    for (const QChar ch : text) {
        auto *label = new Label(QString(ch), this);
        label->setFont(font_);
        label->setTextColor(color_);
        QSizeF size = label->sizeThatFits({100, 100});
        qreal left = x;
        // A dot is narrowed to three quarters of its fitted width and pulled 1 point left, and the
        // next character starts at its right edge. A dot fitted 4 wide at x = 20 sits at 19 with
        // width 3, and the next label starts at 22.
        if (ch == QLatin1Char('.')) {
            size.setWidth(size.width() * 0.75);
            left -= 1;
        }
        label->setGeometry(QRectF(QPointF(left, 0), size).toAlignedRect());
        label->show();
        elements_.append(label);
        x = left + size.width();
    }
    // stop() reset animating_, so the saved flag decides whether the new labels are animated.
    if (wasRunning)
        start();
}

void NMNumberLoadingView::setTextFont(const QFont &font)
{
    font_ = font;
    // Only the labels' fonts change here; their sizes and positions stay as they were laid out.
    for (Label *label : std::as_const(elements_))
        label->setFont(font);
}

void NMNumberLoadingView::start()
{
    if (animating_)
        return;
    animating_ = true;
    for (int i = 0; i < elements_.size(); ++i) {
        Label *label = elements_[i];
        // The delays are index / 10 s, so the four labels of "0.00" start at 0, 0.1, 0.2 and 0.3
        // s. The returned ids are kept for stop().
        pending_.append(AnimationManager::shared().after(label, i / 10.0, [this, label] { addAnimationTo(label); }));
    }
}

void NMNumberLoadingView::addAnimationTo(Label *label)
{
    auto anim = std::make_shared<BobAnimation>();
    anim->setAutoreverses(true);
    anim->setRepeatCount(Animation::kForever);
    // v runs from 0 to -5 and back, rounded to whole pixels; x is kept.
    anim->setUpdateHandler([label](double v) { label->move(label->x(), int(std::lround(v))); });
    AnimationManager::shared().add(label, kMoveY, anim);
}

void NMNumberLoadingView::stop()
{
    if (!animating_)
        return;
    animating_ = false;
    for (quint64 id : std::as_const(pending_))
        AnimationManager::shared().cancel(id);
    pending_.clear();
    for (Label *label : std::as_const(elements_)) {
        // Removing the animation alone would leave a label mid-bob, so each label is also put back
        // at y 0.
        AnimationManager::shared().remove(label, kMoveY);
        label->move(label->x(), 0);
    }
}

qreal NMNumberLoadingView::bobOffset(int index) const
{
    return index >= 0 && index < elements_.size() ? elements_[index]->y() : 0;
}

} // namespace nm
