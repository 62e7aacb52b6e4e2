#pragma once
// Five bubbles of different sizes chasing each other round a circle (laid out for 150 points,
// 1.5 s a turn) for loads of unknown length. Only backgroundTintColor shows behind them; the
// ordinary background is never painted.
//
//   auto *v = new NMAmazingLoadingView(host);
//   v->setBackgroundTintColor(Qt::transparent); v->setGeometry(host->rect()); v->show();
//   v->startAnimating();
//   ... v->stopAnimatingWithCompletion([](bool, NMAmazingLoadingView *v) { v->deleteLater(); });
#include <QColor>
#include <QWidget>
#include <functional>

namespace nm {

class NMAmazingLoadingView : public QWidget {
    Q_OBJECT
public:
    using Completion = std::function<void(bool finished, NMAmazingLoadingView *view)>;
    static constexpr double kTurn = 1.5;
    static constexpr double kFadeDuration = 0.25;

    explicit NMAmazingLoadingView(QWidget *parent = nullptr);
    NMAmazingLoadingView(const QColor &loadingTintColor, QWidget *parent = nullptr);
    NMAmazingLoadingView(const QColor &loadingTintColor, double size, QWidget *parent = nullptr);

    QColor loadingTintColor() const { return tint_; }
    void setLoadingTintColor(const QColor &c) { tint_ = c; update(); }
    QColor backgroundTintColor() const { return backgroundTint_; }
    void setBackgroundTintColor(const QColor &c) { backgroundTint_ = c; update(); }
    double size() const { return size_; }
    bool animating() const { return animating_; }
    // Bubbles exist (built and not faded out).
    bool hasBubbles() const { return built_; }
    double layerOpacity() const;

    void startAnimating();
    void stopAnimating() { stopAnimatingWithCompletion(nullptr); }
    void stopAnimatingWithCompletion(Completion completion);

    // Centre and scale of bubble i (0...4) at a time into the turn, in widget coordinates.
    QPointF bubbleCenter(int i, double time) const;
    double bubbleScale(int i, double time) const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor tint_{0x5E, 0xC9, 0x7C};
    QColor backgroundTint_ = Qt::white;
    double size_ = 60;
    bool animating_ = false;
    bool built_ = false;
    bool shown_ = false; // normal state (speed 1, background tint); else the faded state
};

} // namespace nm
