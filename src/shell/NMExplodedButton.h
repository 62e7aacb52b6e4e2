#pragma once
// A button that bursts coins upwards while tapped (0.1 s) or held (until release). Twelve
// emitter cells of "icon_coin", 20 coins a second each, from a 30 x 30 emitter at the centre;
// the coins fly in an overlay over the window, on the animation clock.
#include <QAbstractButton>
#include <QPointer>
#include <vector>

namespace nm {

class NMExplodedButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kCells = 12;
    static constexpr double kBirthRate = 20;
    static constexpr double kTapBurst = 0.1;

    explicit NMExplodedButton(QWidget *parent = nullptr);
    ~NMExplodedButton() override;

    bool isEmitting() const { return emitting_; }
    int liveCoins() const { return int(coins_.size()); }
    QStringList imagesArr() const { return imagesArr_; }
    int countNum() const { return countNum_; }

    void startAnimate();
    void stopExplode();

    struct Coin {
        QPointF pos;
        QPointF velocity;
        double age = 0;
        double lifetime = 1;
        double angle = 0;
        double spin = 0;
    };
    const std::vector<Coin> &coins() const { return coins_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void setup();
    void step();
    QWidget *overlay();

    QStringList imagesArr_;
    std::vector<Coin> coins_;
    QPointer<QWidget> overlay_;
    double lastTime_ = -1;
    double pending_ = 0;
    int countNum_ = 1;
    bool emitting_ = false;
    quint32 seed_ = 12345;
    friend class CoinOverlay;
};

} // namespace nm
