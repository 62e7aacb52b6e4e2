#pragma once
// A small animated toggle drawn as a wallet with the currency symbol on it. Status 0
// (neutral: outline only), 1 (green #03A64A) or 2 (blue #4A7DC7). In two-way mode (positive)
// a tap flips 1 <-> 2 and leaves 0 alone; otherwise it steps 0 -> 1 -> 2 -> 0. Every tap
// reports the (new) status through statusDidChangeHandler. Changes to 2 play a particle burst.

#include "NMParticleBurstView.h"

#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>

class NMWallectButton : public QWidget {
    Q_OBJECT
public:
    explicit NMWallectButton(QWidget *parent = nullptr);

    bool positive() const { return positive_; }
    void setPositive(bool positive) { positive_ = positive; }
    int status() const { return status_; }
    // Animates from the current status to status and stores it; nothing when equal.
    void setStatus(int status);
    void setStatusDidChangeHandler(std::function<void(NMWallectButton *, int)> handler)
    {
        statusDidChangeHandler_ = std::move(handler);
    }

    bool enabled() const { return enabled_; }
    // NO in two-way mode also moves to status 0 and dims the outline and symbol.
    void setEnabled(bool enabled);

    void animate();
    void popOutsideWithDuration(double duration);
    void popInsideWithDuration(double duration);

    void setParticleImage(const QPixmap &image) { fireworksView_->setParticleImage(image); }
    QPixmap particleImage() const { return fireworksView_->particleImage(); }
    void setParticleScale(double s) { fireworksView_->setParticleScale(s); }
    double particleScale() const { return fireworksView_->particleScale(); }
    void setParticleScaleRange(double r) { fireworksView_->setParticleScaleRange(r); }
    double particleScaleRange() const { return fireworksView_->particleScaleRange(); }
    NMParticleBurstView *fireworksView() const { return fireworksView_; }

    // The currency symbol, read from the cache manager when the button is made.
    QString symbolText() const { return symbol_; }
    QFont symbolFont() const { return symbolFont_; }
    void setSymbolFont(const QFont &font);
    // The symbol font as painted: smaller (down to kMinSymbolSize pixels) until the symbol fits
    // the wallet's body between its left side and its pocket ("NT$" as well as "$").
    QFont fittedSymbolFont() const;
    // The inside of the wallet's body left of its pocket, in shares of the icon's side from its
    // left edge: the outline's strokes end at 5/24 (the body's side) and begin at 13/24 (the
    // pocket's round end); half a unit is kept free on each side.
    static constexpr double kBodyLeft = 5.5 / 24;
    static constexpr double kBodyRight = 12.5 / 24;
    static constexpr int kMinSymbolSize = 6;

    // Looks now, for tests and painting.
    double fullImageAlpha() const;
    QColor fullImageTint() const { return fullTint_; }
    QColor outlineColor() const;
    QColor symbolColor() const;
    double popScale() const;
    QRectF wallectRect() const;

    // One tap (ignored while disabled).
    void tap();

    static QColor colorForStatus(int status);
    static constexpr double kDuration = 0.55;

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QFont fittedSymbolFont(qreal iconSide) const;
    void animationFromStatus(int from, int to);
    void animateAlpha(double to);
    void animateTint(const QColor &to);

    bool pressed_ = false;
    NMParticleBurstView *fireworksView_ = nullptr;
    bool positive_ = false;
    int status_ = 0;
    bool enabled_ = true;
    double alpha_ = 0;
    QColor fullTint_;
    QString symbol_;
    QFont symbolFont_;
    std::function<void(NMWallectButton *, int)> statusDidChangeHandler_;
};
