#pragma once
// The surface screen transitions are drawn on: a widget laid over the whole window that paints
// items (snapshots of screens and views, colour planes, glows) with a transform, opacity, rounded
// corners and a clip. The live screens stay hidden below it until the transition ends.
//
// Items animate the way views do: `animate` runs a block that sets end values, and the canvas
// moves every changed property from its old to its new value over the duration on a curve.
// `springScale` runs a free spring on an item's scale that ends when it settles. Both run as
// tweens and springs of the shared AnimationManager, so tests step them with its clock.

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace nm {

class CanvasItem {
public:
    QRectF frame;           // where the item sits at identity transform, canvas coordinates
    QPixmap pixmap;         // drawn to fill frame (aspect fill) when set
    QColor color;           // fill when there is no pixmap, a veil over it otherwise
    qreal scaleX = 1, scaleY = 1;
    qreal translateX = 0, translateY = 0; // applied around the frame's centre, after scaling
    qreal opacity = 1;
    qreal cornerRadius = 0;
    std::optional<QRectF> clip; // visible part, item coordinates (0,0 = frame's top-left)
    QColor shadowColor = Qt::black;
    qreal shadowRadius = 0;
    qreal shadowOpacity = 0;
    bool hidden = false;
    QString name; // for debugging and tests

    void setScale(qreal s) { scaleX = scaleY = s; }
    void setIdentity() { scaleX = scaleY = 1; translateX = translateY = 0; }
    bool isIdentity() const { return scaleX == 1 && scaleY == 1 && translateX == 0 && translateY == 0; }
    QTransform transform() const;
    QRectF visualFrame() const { return transform().mapRect(frame); }
};

class TransitionCanvas : public QWidget {
    Q_OBJECT
public:
    struct Curve {
        enum Kind { Linear, EaseIn, EaseOut, EaseInOut, Spring };
        Kind kind = EaseInOut;
        double damping = 1;  // spring: damping ratio (above 1 overdamped)
        double velocity = 0; // spring: initial velocity, in whole distances per second
        static Curve linear() { return {Linear, 1, 0}; }
        static Curve easeOut() { return {EaseOut, 1, 0}; }
        static Curve easeInOut() { return {EaseInOut, 1, 0}; }
        static Curve spring(double damping, double velocity) { return {Spring, damping, velocity}; }
        double value(double t) const; // progress 0..1 at time fraction t, 1 at t = 1
    };

    explicit TransitionCanvas(QWidget *window);
    ~TransitionCanvas() override;

    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return background_; }

    // Items are owned by the canvas; they are drawn in list order (last on top).
    CanvasItem *createItem(const QPixmap &pixmap, const QRectF &frame, const QString &name = {});
    CanvasItem *createColorItem(const QColor &color, const QRectF &frame, const QString &name = {});
    void addItem(CanvasItem *item);                     // to the top (moves it when present)
    void insertItemBelow(CanvasItem *item, CanvasItem *sibling);
    void removeItem(CanvasItem *item);                  // out of the drawing, still owned
    bool containsItem(const CanvasItem *item) const;
    const std::vector<CanvasItem *> &items() const { return order_; }

    // Property animation: old values before `changes`, new values after it.
    void animate(double duration, Curve curve, const std::function<void()> &changes,
                 std::function<void(bool finished)> completion = {}, double delay = 0);
    // A free spring of the item's scale to `to`; bounciness and speed as in the spring engine.
    void springScale(CanvasItem *item, double to, double bounciness, double speed, double delay,
                     std::function<void(bool finished)> completion = {});
    // Stops every animation where it is; completions run with finished = false.
    void removeAllAnimations();
    bool isAnimating() const;

    // Seconds since the canvas was made, on the animation clock.
    double currentTime() const;

    // Renders the whole canvas as it looks now.
    QImage renderImage();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct State;
    struct Track;
    struct Animation;
    std::vector<std::pair<CanvasItem *, State>> captureStates() const;
    void drawGlow(QPainter &painter, const CanvasItem &item);

    QColor background_;
    std::vector<std::unique_ptr<CanvasItem>> owned_;
    std::vector<CanvasItem *> order_;
    std::vector<std::shared_ptr<Animation>> records_;
    std::vector<std::pair<CanvasItem *, QString>> springKeys_;
    quint64 nextKey_ = 0;
    double start_ = 0;
    QHash<QString, std::pair<QPixmap, QColor>> glowCache_; // glow pictures by corner, radius, colour and scale
};

} // namespace nm
