#pragma once
// A ring whose arc spins in 2-second turns (four revolutions, ease-in-out) while an operation
// runs. After endLoading() the current turn finishes, the arc sweeps into its end (0.3 s) and
// a success circle and tick are drawn (1.5 s); the drawing stays.
//
//   auto *v = NMLoadingView::createCircleSuccessView({0, 0, 100, 100}, parent);
//   v->buildPath(); v->animationStart(); ... v->endLoading();
#include <QColor>
#include <QWidget>

namespace nm {

class NMLoadingView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTurnDuration = 2.0;
    static constexpr double kSweepDuration = 0.3;
    static constexpr double kSuccessDuration = 1.5;

    enum class Stage { Idle, Spinning, Sweeping, Success, Finished };

    explicit NMLoadingView(const QRectF &frame, QWidget *parent = nullptr);
    // Line width 3.5, clear ring background, ring #FF5050, tick #1DCC8C.
    static NMLoadingView *createCircleSuccessView(const QRectF &frame, QWidget *parent = nullptr);

    double circleLineWidth() const { return lineWidth_; }
    void setCircleLineWidth(double w) { lineWidth_ = w; update(); }
    QColor circleBackGroundColor() const { return backgroundColor_; }
    void setCircleBackGroundColor(const QColor &c) { backgroundColor_ = c; update(); }
    QColor circleLineColor() const { return lineColor_; }
    void setCircleLineColor(const QColor &c) { lineColor_ = c; update(); }
    QColor lineSuccessColor() const { return successColor_; }
    void setLineSuccessColor(const QColor &c) { successColor_ = c; update(); }
    QColor lineErrorColor() const { return errorColor_; }
    void setLineErrorColor(const QColor &c) { errorColor_ = c; }

    // Draws the four paths; fills in the default colours when any colour is missing.
    void buildPath();
    void animationStart();
    void endLoading();
    void clearAllLayer();
    void animationAgainStart();

    // Painted state.
    Stage stage() const { return stage_; }
    bool isEnded() const { return end_; }
    bool hasLayers() const { return layers_; }
    double rotation() const;        // radians of the arc's turn
    double arcStrokeStart() const;  // 0...1
    double arcStrokeEnd() const { return arcEnd_; }
    double successStrokeEnd() const;
    double tickStrokeEnd() const;
    double radius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void startTurn();
    void turnDidStop(bool finished);
    void sweepAway();
    void drawSuccess();

    double lineWidth_ = 6.5;
    QColor backgroundColor_;
    QColor lineColor_;
    QColor successColor_;
    QColor errorColor_;
    double radius_ = 0;
    double startAngle_ = 0;
    double endAngle_ = 0;
    double arcEnd_ = 0;
    double arcStart_ = 0;
    double successEnd_ = 0;
    double tickEnd_ = 0;
    bool built_ = false;
    bool layers_ = true;
    bool arcShown_ = true;
    bool end_ = false;
    Stage stage_ = Stage::Idle;
};

} // namespace nm
