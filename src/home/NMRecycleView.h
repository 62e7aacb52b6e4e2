#pragma once
// The endless day pager: a fixed number of pages (300 on the home screen) of which only the
// ones on screen exist, in containers that are reused with their content. After every page
// change it silently scrolls back to the middle page, so the user can always page further in
// both directions. It knows nothing of days: it reports page deltas through its blocks.
//
// Paging: drag with the mouse (horizontal drags on a page; vertical ones stay with the page),
// horizontal trackpad scrolling, the left and right arrow keys, or scrollToNeighbour().
// A neighbour page is announced (willExchangeBlock) at the start of every drag, so the page
// that comes in always shows the day after the last jump or reload.

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace nm {

class NMRecycleView : public QWidget {
    Q_OBJECT
public:
    using ViewAtIndexBlock = std::function<QWidget *(int index)>;
    using WillExchangeBlock = std::function<void(NMRecycleView *pager, QWidget *view, int delta)>;
    using TransitionBlock = std::function<void(NMRecycleView *pager, int delta)>;
    using DidExchangeBlock = std::function<void(NMRecycleView *pager, QWidget *view, bool changed)>;
    using ScrollViewDidScrollBlock = std::function<void(QWidget *scrollView)>;

    // Height of the strip above the bottom edge whose touches go to the view below.
    static constexpr qreal kBottomPassThrough = 78;

    NMRecycleView(const QRect &frame, int count, unsigned viewsExchangeStyle, QWidget *parent = nullptr);

    void build();
    void reloadWithCount(int count);
    void resizeSubviews();
    // Reports a page delta (a jump): the transition block with delta, then the did-exchange
    // block with the current page and changed = true. Does not scroll.
    void setCurrentIndex(int delta);

    int count() const { return count_; }
    int currentIndex() const { return currentIndex_; }
    unsigned viewsExchangeStyle() const { return style_; }
    QWidget *currentView() const { return currentView_; }
    QWidget *scrollView() const { return scrollView_; }
    QList<QWidget *> visibleViews() const;

    // The horizontal scroll position (points) and its setter (runs the scroll handling).
    qreal contentOffsetX() const { return offsetX_; }
    void setContentOffsetX(qreal x);
    qreal contentWidth() const { return qreal(width()) * count_; }

    // Drag steps (mouse, trackpad); endDragging settles on a page: the next one when dragged
    // over half a page or flicked (velocity in points per second, positive = backwards).
    void beginDragging();
    void dragBy(qreal dx);
    void endDragging(qreal velocity = 0);
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const;
    // Pages one step forward (+1) or back (-1) with a 0.25 s scroll; false while moving.
    bool scrollToNeighbour(int direction);

    void setViewAtIndexBlock(ViewAtIndexBlock b) { viewAtIndexBlock_ = std::move(b); }
    void setViewsWillExchangeBlock(WillExchangeBlock b) { willExchangeBlock_ = std::move(b); }
    void setTransitionBlock(TransitionBlock b) { transitionBlock_ = std::move(b); }
    void setViewsDidExchangeBlock(DidExchangeBlock b) { didExchangeBlock_ = std::move(b); }
    void setCurrentScrollViewDidScroll(ScrollViewDidScrollBlock b) { currentScrollViewDidScroll_ = std::move(b); }

    // The view that receives a press at pos (pager coordinates): none in the bottom strip over
    // a page's scroll view, so the press goes to the bar below.
    QWidget *hitTest(const QPointF &pos) const;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutContainers();
    void showViews();
    void showViewAtIndex(int index);
    void parallaxScroll(qreal x);
    void didEndDecelerating();
    void firstLoadSetup();
    void animateTo(qreal x);
    void wheelScroll(QWheelEvent *e);

    int count_;
    unsigned style_;
    int currentIndex_ = 0;
    bool built_ = false;
    bool loaded_ = false;
    qreal offsetX_ = 0;
    qreal beginOffset_ = 0;
    int distance_ = 0;
    bool distanceKnown_ = false;
    bool dragging_ = false;
    QWidget *scrollView_ = nullptr;
    QList<QWidget *> visible_;
    QList<QWidget *> reused_;
    QPointer<QWidget> currentView_;

    // Mouse drag arbitration on pages.
    enum class Track { None, Undecided, Horizontal, Vertical };
    Track track_ = Track::None;
    QPointF pressGlobal_;
    QPointF lastGlobal_;
    double lastMoveTime_ = 0;
    qreal velocity_ = 0;
    QTimer wheelEnd_;
    bool wheelDragging_ = false;

    ViewAtIndexBlock viewAtIndexBlock_;
    WillExchangeBlock willExchangeBlock_;
    TransitionBlock transitionBlock_;
    DidExchangeBlock didExchangeBlock_;
    ScrollViewDidScrollBlock currentScrollViewDidScroll_;
};

} // namespace nm
