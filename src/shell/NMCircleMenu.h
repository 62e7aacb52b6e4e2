#pragma once
// A full-screen confirmation over a screen: the screen blurs, a message shows above a button
// that is already on screen (the centre button), and round image buttons spring out of that
// button along a circle. Buttons are numbered from 1 in the order of their image names.
//
//   auto *menu = new NMCircleMenu(message, 2, 54, {"icon_cancel_delete", "icon_yes"},
//                                 deleteButton, 88, view->rect(), view);
//   menu->setCloseCompletion([](NMCircleMenu *m) { m->deleteLater(); });
//   menu->setDidTapItemsHandler([](NMCircleMenu *m, int tag) { m->close(); ... });
//   menu->show(); menu->open();
//
// While it exists the menu takes every click on its area. Motion runs on the
// AnimationManager's clock.

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QGraphicsEffect;

namespace nm {

class Label;

class NMCircleMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr double kOvershoot = 12;
    static constexpr double kOpenDuration = 0.3;
    static constexpr double kSettleDuration = 0.1;
    static constexpr double kCloseDuration = 0.3;

    // An empty menu in the closed state.
    explicit NMCircleMenu(QWidget *parent = nullptr);
    NMCircleMenu(const QString &message, int buttonCount, double buttonSize, const QStringList &buttonImageNames,
                 QAbstractButton *centerButton, double hypotenuse, const QRectF &frame, QWidget *parent = nullptr);

    void open();
    void close();
    // The centre button's action while the menu exists.
    void toggle();

    void setDidTapItemsHandler(std::function<void(NMCircleMenu *, int tag)> h) { didTapItemsHandler_ = std::move(h); }
    void setCloseCompletion(std::function<void(NMCircleMenu *)> c) { closeCompletion_ = std::move(c); }

    bool isOpening() const { return isOpening_; }
    bool isInProcessing() const { return isInProcessing_; }
    bool isClosed() const { return isClosed_; }

    Label *messageLabel() const { return messageLabel_; }
    QWidget *blurView() const { return blurView_; }
    QWidget *menu() const { return menu_; }
    QList<QAbstractButton *> buttons() const { return buttons_; }
    QRectF buttonOriginFrame() const { return origin_; }
    // Opacity of the blur, message and buttons (0 closed, 1 open) and the message's scale.
    double contentAlpha() const { return alpha_; }
    double messageScale() const;
    // Where button tag (1-based) sits for radius r (0 = the hypotenuse).
    QRectF buttonFrame(int tag, double r) const;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void setupSubviews(const QStringList &imageNames);
    void setAlpha(double a);
    // Moves the buttons to the layout of radius r (origin when r < 0) and the alpha over
    // duration; then runs done.
    void animate(double duration, int curve, double r, double alpha, std::function<void()> done);

    int buttonCount_ = 0;
    double buttonSize_ = 0;
    double hypotenuse_ = 0;
    QRectF origin_;
    double centerX_ = 0; // the circle's centre line: the centre button's middle, kept off the edges
    double centerY_ = 0; // the centre button's middle
    QString message_;
    QPointer<QAbstractButton> centerButton_;
    QWidget *blurView_ = nullptr;
    Label *messageLabel_ = nullptr;
    QWidget *menu_ = nullptr;
    QList<QAbstractButton *> buttons_;
    QList<QGraphicsEffect *> fades_;
    double alpha_ = 0;
    bool isOpening_ = false;
    bool isInProcessing_ = false;
    bool isClosed_ = true;
    std::function<void(NMCircleMenu *, int)> didTapItemsHandler_;
    std::function<void(NMCircleMenu *)> closeCompletion_;
};

} // namespace nm
