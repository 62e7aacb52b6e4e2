#pragma once
// The zooming photo browser: laid over a container, it zooms the clicked photo out of its thumb
// view onto a dark blur of the screen, pages sideways through its items (pages a container
// width wide with 20-point gaps, at most three pages alive), zooms a page by double click or
// wheel, closes by a click, Escape or a vertical drag (beyond 120 points, or a flick faster
// than 1000 points a second; a shorter, slower one springs back) and shrinks back into the
// shown item's thumb view. Every animation runs on the shared animation clock.
//
// The drag-to-close pan is named "KQPhotoGroupView"; the pager and the pages are flagged
// multiScrollViewsDisable, so the interactive dismissal of a presented screen leaves them
// alone. While it shows, the browser is an overlay of its window (Escape closes it first).
// It deletes itself once closed.

#include "KQPhotoGroupCell.h"
#include "KQPhotoGroupItem.h"
#include "Animation.h"
#include "NMPhotoBrowser.h"

#include <QList>
#include <QPointer>

namespace nm {

class NMPageControl;
class PanGestureRecognizer;
class TapGestureRecognizer;

class KQPhotoGroupView : public NMPhotoBrowser {
    Q_OBJECT
public:
    // Registers the browser as the app's photo browser.
    static void registerBrowser();
    // Null without items.
    static KQPhotoGroupView *create(const QList<KQPhotoGroupItem::Ptr> &items);

    explicit KQPhotoGroupView(const QList<KQPhotoGroupItem::Ptr> &items);
    ~KQPhotoGroupView() override;

    const QList<KQPhotoGroupItem::Ptr> &groupItems() const { return items_; }
    // A desktop always gets the blurred background.
    bool blurEffectBackground() const { return true; }

    void presentFromView(QWidget *from, QWidget *container, bool animated, std::function<void()> completion) override;
    void dismissAnimated(bool animated, std::function<void()> completion) override;

    // State, for the owner and tests.
    bool isPresented() const { return presented_; }
    bool isClosing() const { return closing_; }
    int fromItemIndex() const { return fromItemIndex_; }
    QWidget *fromView() const { return fromView_; }
    QWidget *toContainerView() const { return container_; }
    // Offset x ÷ pager width + 0.5, truncated, within the items.
    int currentPage() const;
    QWidget *scrollView() const { return scrollView_; }
    qreal contentOffsetX() const { return offsetX_; }
    NMPageControl *pager() const { return pager_; }
    const QList<KQPhotoGroupCell *> &cells() const { return cells_; }
    // The page showing index, null when none does.
    KQPhotoGroupCell *cellForPage(int page) const;
    PanGestureRecognizer *panGesture() const { return pan_; }
    QImage snapshotImage() const { return snapshot_; }
    QImage snapshotImageHideFromView() const { return snapshotHidden_; }
    QImage blurImage() const { return blur_; }
    // The snapshot the background shows (the one faded to during a cross-fade).
    QImage backgroundImage() const { return background_; }
    double blurAlpha() const { return blurAlpha_; }
    double pagerAlpha() const { return pagerAlpha_; }

    // Pages to index (limited), animated over 0.3 s or at once.
    void scrollToPage(int page, bool animated);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupGestures();
    void layoutScrollView();
    void setContentOffsetX(qreal x);
    void layoutPages();
    void hidePagerDots();
    void setBlurAlpha(double alpha);
    void setPagerAlpha(double alpha);
    void animateAlphas(double blur, double pager, double duration);
    void setBackground(const QImage &image, bool crossFade);
    void setScrollY(qreal y);
    void openFrom(KQPhotoGroupCell *cell, const KQPhotoGroupItem::Ptr &item, bool animated,
                  std::function<void()> completion);
    void didOpen(std::function<void()> completion);
    void panChanged();
    void closeByDrag(double velocity, qreal dy);
    void finishClose(std::function<void()> completion);
    // Runs step(0 ... 1) along animation (from 0 to 1) on the shared clock under key, then
    // done when it was not replaced. An animation of no duration runs both at once.
    void run(const QString &key, std::shared_ptr<Animation> animation, std::function<void(double)> step,
             std::function<void()> done = {});

    QList<KQPhotoGroupItem::Ptr> items_;
    QPointer<QWidget> fromView_;
    QPointer<QWidget> container_;
    QImage snapshot_;
    QImage snapshotHidden_;
    QImage blur_;
    QImage background_;
    QImage backgroundFrom_;
    double blurAlpha_ = 0;
    double pagerAlpha_ = 0;
    QWidget *scrollView_ = nullptr;
    qreal offsetX_ = 0;
    qreal scrollY_ = 0;
    NMPageControl *pager_ = nullptr;
    QList<KQPhotoGroupCell *> cells_;
    int fromItemIndex_ = 0;
    bool presented_ = false;
    bool closing_ = false;
    PanGestureRecognizer *pan_ = nullptr;
    PanGestureRecognizer *pagerPan_ = nullptr;
    TapGestureRecognizer *tap_ = nullptr;
    quint64 pendingClose_ = 0;
    bool clickOfDoubleClick_ = false;
    bool panTracking_ = false;
    qreal pagerPanStart_ = 0;
};

} // namespace nm
