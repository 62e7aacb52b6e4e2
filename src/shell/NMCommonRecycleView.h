#pragma once
// A horizontally paging view of a fixed number of pages that keeps only the pages touching the
// visible area and reuses their holders for other pages. viewAtIndexBlock makes a content view
// only when no holder waits for reuse; willExchangeBlock refreshes a placed holder's content;
// didExchangeBlock reports the page a swipe came to rest on with a direction (1 forward, 2
// otherwise). Drags page it; the settle runs on the AnimationManager's clock.

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

namespace nm {

class PanGestureRecognizer;

class NMCommonRecycleView : public QWidget {
    Q_OBJECT
public:
    using ViewAtIndexBlock = std::function<QWidget *(int index)>;
    using WillExchangeBlock = std::function<void(NMCommonRecycleView *, QWidget *content, int index)>;
    using DidExchangeBlock = std::function<void(NMCommonRecycleView *, QWidget *holder, int direction)>;

    explicit NMCommonRecycleView(QWidget *parent = nullptr);
    NMCommonRecycleView(const QRect &frame, unsigned viewsExchangeStyle, QWidget *parent = nullptr);
    ~NMCommonRecycleView() override;

    int pageCount() const { return pageCount_; }
    void setPageCount(int count) { pageCount_ = count; }
    int currentPage() const { return currentPage_; }
    void setCurrentPage(int page) { setCurrentPage(page, true); }
    void setCurrentPage(int page, bool animated);
    QWidget *currentView() const { return currentView_; }
    // The paging viewport; null until build().
    QWidget *scrollView() const { return scroll_; }
    QSet<QWidget *> &visibleViews() { return visible_; }
    QSet<QWidget *> &reusedViews() { return reused_; }

    void setViewAtIndexBlock(ViewAtIndexBlock b) { viewAtIndex_ = std::move(b); }
    void setViewsWillExchangeBlock(WillExchangeBlock b) { willExchange_ = std::move(b); }
    void setViewsDidExchangeBlock(DidExchangeBlock b) { didExchange_ = std::move(b); }
    void setWillExchangeBlock(WillExchangeBlock b) { willExchange_ = std::move(b); }
    void setDidExchangeBlock(DidExchangeBlock b) { didExchange_ = std::move(b); }

    void build();

    // The scroll position (content offset x) and its callbacks.
    double contentOffset() const { return offset_; }
    void setContentOffset(double x, bool animated);
    double contentWidth() const { return width() * pageCount_; }
    void scrollViewDidScroll();
    void scrollViewDidEndDecelerating();

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *createAView();
    void showViewAtIndex(int index);
    void showViews();
    void layoutPass();
    void pan();

    int pageCount_ = 0;
    int currentPage_ = 0;
    QPointer<QWidget> currentView_;
    QWidget *scroll_ = nullptr;
    QWidget *canvas_ = nullptr; // moves by -offset inside the viewport
    QSet<QWidget *> visible_;
    QSet<QWidget *> reused_;
    ViewAtIndexBlock viewAtIndex_;
    WillExchangeBlock willExchange_;
    DidExchangeBlock didExchange_;
    double offset_ = 0;
    double dragStart_ = 0;
    PanGestureRecognizer *pan_ = nullptr;
};

} // namespace nm
