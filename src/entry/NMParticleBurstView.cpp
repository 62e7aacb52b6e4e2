/*
 * Draws one burst of copies of an image flying out from the widget's centre. animate() rolls new
 * particles and starts a linear animation whose value is the elapsed time in seconds. Every paint
 * reads that time back from the animation manager and computes each particle's place, turn and
 * fade from it, so the particles hold no per-frame state.
 */
#include "NMParticleBurstView.h"

#include "AnimationManager.h"
#include "BasicAnimation.h"

#include <QPainter>
#include <QRandomGenerator>
#include <cmath>

using namespace nm;

namespace {
const QString kKey = QStringLiteral("burst");
constexpr int kCount = 14;
constexpr double kGravity = 260;
} // namespace

NMParticleBurstView::NMParticleBurstView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void NMParticleBurstView::animate()
{
    ++bursts_;
    particles_.clear();
    auto *rng = QRandomGenerator::global();
    for (int i = 0; i < kCount; ++i) {
        // The 14 particles are spread evenly around the circle with a jitter of ±0.2 rad, at
        // speeds from 90 to 160 points per second. Each gets 60 points per second of upward lift,
        // a scale within ±scaleRange_ of scale_, and a spin of ±180 degrees per second.
        const double angle = (2 * M_PI * i) / kCount + rng->bounded(0.4) - 0.2;
        const double speed = 90 + rng->bounded(70.0);
        Particle p;
        p.velocity = QPointF(std::cos(angle) * speed, std::sin(angle) * speed - 60);
        p.scale = scale_ + (rng->bounded(2.0) - 1.0) * scaleRange_;
        p.spin = rng->bounded(360.0) - 180;
        particles_.push_back(p);
    }
    // The value goes from 0 to 0.8 over 0.8 s, so it equals the seconds since the burst started.
    auto anim = BasicAnimation::make(0, kLifetime, kLifetime, TimingCurve::Linear);
    anim->setUpdateHandler([this](double) { update(); });
    anim->setCompletion([this](bool) { update(); });
    AnimationManager::shared().add(this, kKey, anim);
}

// -1 is the default read back when the manager gives no value for the key.
bool NMParticleBurstView::isBursting() const { return AnimationManager::shared().value(this, kKey, -1) >= 0; }

void NMParticleBurstView::paintEvent(QPaintEvent *)
{
    const double t = AnimationManager::shared().value(this, kKey, -1);
    if (t < 0 || image_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF c = QRectF(rect()).center();
    const QSizeF base = image_.deviceIndependentSize();
    // The fade is linear: at t = 0.4 the particles are at half opacity.
    p.setOpacity(std::clamp(1.0 - t / kLifetime, 0.0, 1.0));
    for (const Particle &part : particles_) {
        // Slows down like through air and falls a little.
        const double drag = (1 - std::exp(-3 * t)) / 3;
        const QPointF pos = c + part.velocity * drag + QPointF(0, 0.5 * kGravity * t * t);
        const QSizeF s = base * part.scale;
        p.save();
        p.translate(pos);
        p.rotate(part.spin * t);
        p.drawPixmap(QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height()), image_, image_.rect());
        p.restore();
    }
}
