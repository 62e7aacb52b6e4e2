#pragma once
// A one-shot particle burst: particles of one image fly out of the centre, slow down, fall a
// little and fade within 0.8 s. Transparent for the mouse; painted on the animation clock.

#include <QPixmap>
#include <QPointF>
#include <QWidget>
#include <vector>

class NMParticleBurstView : public QWidget {
    Q_OBJECT
public:
    explicit NMParticleBurstView(QWidget *parent = nullptr);

    QPixmap particleImage() const { return image_; }
    void setParticleImage(const QPixmap &image) { image_ = image; }
    double particleScale() const { return scale_; }
    void setParticleScale(double s) { scale_ = s; }
    double particleScaleRange() const { return scaleRange_; }
    void setParticleScaleRange(double r) { scaleRange_ = r; }

    // Plays one burst (a running one is replaced).
    void animate();
    int burstCount() const { return bursts_; }
    bool isBursting() const;

    static constexpr double kLifetime = 0.8;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    struct Particle {
        QPointF velocity; // points per second
        double scale = 1;
        double spin = 0;
    };
    std::vector<Particle> particles_;
    QPixmap image_;
    double scale_ = 1;
    double scaleRange_ = 0;
    int bursts_ = 0;
};
