/*
 * Runs a small coin particle system for the button. Tap and long-press recognizers switch emission
 * on and off. A repeating animation on the shared manager calls step each frame to age, move, drop
 * and spawn coins. A transparent overlay on the window paints them relative to the button, since
 * the button paints nothing. The animation removes itself once emission is off and the last coin
 * is gone.
 */
#include "NMExplodedButton.h"

#include "Animation.h"
#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "LongPressGestureRecognizer.h"
#include "NMIconImages.h"
#include "TapGestureRecognizer.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
const QString kEmitKey = QStringLiteral("emitAni");
constexpr double kEmitterSide = 30;
constexpr double kScale = 0.55;
constexpr double kCoinSide = 24;
} // namespace

// Paints the coins over the whole window, never taking the mouse.
class CoinOverlay : public QWidget {
public:
    // Sized to the window when created and raised, so coins can fly past the button's edges.
    CoinOverlay(QWidget *window, NMExplodedButton *button) : QWidget(window), button_(button)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!button_)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        static const QPixmap coin = NMIconImages::image(QStringLiteral("icon_coin"), {kCoinSide, kCoinSide},
                                                        QColor(0xF5, 0xB7, 0x00));
        // Coin positions are in the button's coordinates; this maps the button's origin into the
        // window, whose origin the overlay shares.
        const QPointF origin = button_->mapTo(parentWidget(), QPointF(0, 0));
        for (const auto &c : button_->coins()) {
            // A coin 0.4 s old is drawn at 0.6 opacity; one 1 s old or older is skipped.
            const double alpha = std::max(0.0, 1.0 - c.age); // alpha speed -1
            if (alpha <= 0)
                continue;
            p.save();
            p.setOpacity(alpha);
            p.translate(origin + c.pos);
            p.rotate(qRadiansToDegrees(c.angle));
            p.scale(kScale, kScale);
            const QRectF box(-kCoinSide / 2, -kCoinSide / 2, kCoinSide, kCoinSide);
            // When the icon pixmap is null, a plain gold disc of the same size is drawn instead.
            if (!coin.isNull()) {
                p.drawPixmap(box.toRect(), coin);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0xF5, 0xB7, 0x00));
                p.drawEllipse(box);
            }
            p.restore();
        }
    }

private:
    QPointer<NMExplodedButton> button_;
};

NMExplodedButton::NMExplodedButton(QWidget *parent) : QAbstractButton(parent) { setup(); }

NMExplodedButton::~NMExplodedButton()
{
    delete overlay_.data();
}

void NMExplodedButton::setup()
{
    countNum_ = 1;
    for (int i = 1; i <= kCells; ++i)
        imagesArr_ << QStringLiteral("icon_coin_%1").arg(i);
    auto *tap = new TapGestureRecognizer(this);
    tap->setCancelsTouchesInView(false);
    tap->setHandler([this](GestureRecognizer *g) {
        if (g->state() != GestureRecognizer::State::Ended)
            return;
        startAnimate();
        // A tap emits for kTapBurst, 0.1 s; at 12 x 20 = 240 coins a second that is about 24
        // coins.
        AnimationManager::shared().after(this, kTapBurst, [this] { stopExplode(); });
    });
    auto *hold = new LongPressGestureRecognizer(this);
    hold->setCancelsTouchesInView(false);
    hold->setHandler([this](GestureRecognizer *g) {
        // A hold emits from Began while it keeps changing; any other state stops it.
        if (g->state() == GestureRecognizer::State::Began)
            startAnimate();
        else if (g->state() != GestureRecognizer::State::Changed)
            stopExplode(); // ended, cancelled or failed
    });
    // Starts idle, with no fractional birth carried over.
    stopExplode();
}

QWidget *NMExplodedButton::overlay()
{
    // Made on first use on the top-level window; a button that is its own window gets none, and
    // its coins are simulated but not drawn.
    if (!overlay_ && window() != this)
        overlay_ = new CoinOverlay(window(), this);
    return overlay_;
}

void NMExplodedButton::startAnimate()
{
    emitting_ = true;
    // Only one clock runs: a start while it runs only turns emission back on, and lastTime_ is
    // reset only for a new clock so the first dt is measured from now.
    if (!AnimationManager::shared().isAnimating(this, kEmitKey)) {
        lastTime_ = AnimationManager::shared().now();
        auto clock = BasicAnimation::make(0, 1, 1, TimingCurve::Linear);
        clock->setRepeatCount(Animation::kForever);
        clock->setUpdateHandler([this](double) { step(); });
        AnimationManager::shared().add(this, kEmitKey, clock);
    }
    if (auto *o = overlay())
        o->raise();
}

void NMExplodedButton::stopExplode()
{
    emitting_ = false;
    pending_ = 0;
}

void NMExplodedButton::step()
{
    auto &am = AnimationManager::shared();
    const double now = am.now();
    const double dt = lastTime_ < 0 ? 0 : std::max(0.0, now - lastTime_);
    lastTime_ = now;
    for (auto &c : coins_) {
        c.age += dt;
        // Gravity of 450 points per second squared pulls the coins down the screen.
        c.velocity.ry() += 450 * dt; // y acceleration
        c.pos += c.velocity * dt;
        c.angle += c.spin * dt;
    }
    coins_.erase(std::remove_if(coins_.begin(), coins_.end(),
                                [](const Coin &c) { return c.age >= c.lifetime || c.age >= 1.0; }),
                 coins_.end());
    if (emitting_) {
        // Each step seeds a fresh generator from a counter, so the bursts repeat the same way from
        // one run to the next.
        QRandomGenerator rng(seed_++);
        // pending_ carries fractional births between frames: at 240 a second and dt = 1/60 it
        // grows by 4, so four coins are born that frame.
        pending_ += dt * kBirthRate * kCells;
        const QPointF centre = QRectF(rect()).center();
        while (pending_ >= 1) {
            pending_ -= 1;
            Coin c;
            c.pos = centre + QPointF((rng.generateDouble() - 0.5) * kEmitterSide,
                                     (rng.generateDouble() - 0.5) * kEmitterSide);
            const double speed = 450 + (rng.generateDouble() * 2 - 1) * 70;
            // 3π/2 points straight up on a y-down screen; with a spread of ±π/4 the coins leave
            // within 45 degrees of vertical at 380 to 520 points a second.
            const double angle = 3 * M_PI / 2 + (rng.generateDouble() - 0.5) * (M_PI / 2);
            c.velocity = QPointF(std::cos(angle), std::sin(angle)) * speed;
            // The random part gives -1 to 3 before the 0.05 floor; the 1 s age limit above still
            // applies.
            c.lifetime = std::max(0.05, 1 + (rng.generateDouble() * 2 - 1) * 2);
            // Spin lies between 0 and 4π radians a second, so every coin turns the same way.
            c.spin = 2 * M_PI + (rng.generateDouble() * 2 - 1) * 2 * M_PI;
            coins_.push_back(c);
        }
    }
    if (overlay_)
        overlay_->update();
    // The clock is removed once emission is off and every coin is gone, so an idle button does no
    // per-frame work.
    if (!emitting_ && coins_.empty())
        am.remove(this, kEmitKey);
}

// The button draws nothing; what is seen is the coins on the overlay.
void NMExplodedButton::paintEvent(QPaintEvent *) {}

} // namespace nm
