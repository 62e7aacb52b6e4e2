#pragma once
// The lower panel of the home screen, drawn as a paper receipt coming out of a cash register's
// mouth: it holds the day pager and the bottom bar. It plays the entrance at start-up and after
// every unlock (a tongue springs from the mouth, the mouth opens to the receipt's width while
// the app name fades, the receipt slides down out of the mouth), posting
// "kLaunchAnimationWillStartNotification" and "kLaunchAnimationDidEndNotification" around it,
// and closes and reopens its mouth while record entry is open.

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace nm {

class NMRecycleView;

class NMCashierReceiptView : public QWidget {
    Q_OBJECT
public:
    // Top of the pager below the receipt's top edge (the mouth lip overlaps it).
    static constexpr int kPagerTop = 6;
    static constexpr int kBottomBarHeight = 78;
    // The pager's width in the pad window (centred in the receipt whatever the window's size).
    static constexpr int kPadPagerWidth = 568;

    NMCashierReceiptView(const QRect &frame, NMRecycleView *receiptView, QWidget *bottomMenuBar,
                         QWidget *parent = nullptr);

    NMRecycleView *receiptView() const { return pager_; }
    QWidget *bottomMenuBar() const { return bottomMenuBar_; }
    QWidget *mouthLip() const { return lip_; }
    QWidget *mouthCover() const { return cover_; }
    QWidget *mouthShadow() const { return shadow_; }
    QWidget *tongue() const { return tongue_; }
    QWidget *appName() const { return appName_; }

    // The two starting looks, and the entrance that follows either.
    void prepareSubviewsForEntranceAnimiation();
    void prepareSubviewsForPasscode();
    void showEntranceAnimationWithDelay(double delay);
    // Mouth and shadow in (show) or out, with the 0.55 s spring when animated.
    void showOrHideMouth(bool show, bool animated);
    void nightVersionThemeChanging();
    // Lays every subview out again from the current size (the pad window's turns and resizes):
    // mouth, shadow, tongue, name, pager and cover centred, the pager as high as the receipt.
    void updateSubviewsLayout();
    // The pager's frame at rest: the full width on the phone, 568 points centred on the pad.
    QRectF frameForRecycleView() const;
    // Also gives the colour to the mouth cover.
    void setBackgroundColor(const QColor &color);

    // Run during the second step of the entrance / when it hands over to the receipt slide.
    std::function<void()> animatingBlock;
    std::function<void(bool finished)> animationCompletion;

    // YES from either preparation until the receipt has slid into place.
    static bool isAnimating();
    static void setIsAnimating(bool animating);

    // The animated state (tests and painters).
    qreal pagerY() const;
    qreal mouthWidth() const;
    qreal bottomBarAlpha() const { return barAlpha_; }
    qreal mouthAlpha() const { return mouthAlpha_; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    qreal pagerHeight() const { return std::max(0, height() - kPagerTop); }
    qreal openMouthWidth() const { return frameForRecycleView().width() - 10; }
    QRectF bottomBarFrame() const;
    void applyState();
    void animate(const QString &key, qreal &value, qreal to, double duration, double damping, double velocity,
                 std::function<void(bool)> done = {}, double delay = 0);
    void removeTongueAndName();
    void step2(double duration);
    void step3(bool finished);

    NMRecycleView *pager_;
    QPointer<QWidget> bottomMenuBar_;
    QWidget *cover_;
    QWidget *lip_;
    QPointer<QWidget> tongue_;
    QPointer<QWidget> appName_;
    QWidget *shadow_;
    QColor background_;
    bool prepared_ = false;
    // Animated state.
    // The slide (0: above the view, 1: in place) and the mouth's opening (0: mouthFrom_ wide,
    // 1: the receipt's width), so that both follow a change of size.
    qreal slide_ = 1;
    qreal mouthOpening_ = 1;
    qreal mouthFrom_ = 0;
    qreal tongueY_ = 0;
    qreal appNameY_ = 0;
    qreal appNameAlpha_ = 1;
    qreal shadowHeight_ = 12;
    qreal barAlpha_ = 1;
    qreal barOffset_ = 0;
    qreal mouthAlpha_ = 1;
};

} // namespace nm
