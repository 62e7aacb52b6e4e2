#pragma once
// The pull-down header above a day list: a coin (a disc with a square hole) grows with the
// pull, in the 44 points above the list's content. At a full pull (44 points) it gives a
// haptic tick and bounces once; releasing there holds the list open by 44 points and calls the
// refreshing block (which opens record entry). While loading is set, a refresh turns the coin's
// hole a quarter turn at a time instead of calling the block.

#include <QWidget>
#include <functional>

namespace nm {

class NMScrollView;

class NMRefreshHeader : public QWidget {
    Q_OBJECT
public:
    using RefreshingBlock = std::function<void(NMRefreshHeader *header)>;
    static constexpr qreal kHeight = 44;

    static NMRefreshHeader *headerWithRefreshingBlock(RefreshingBlock block);
    ~NMRefreshHeader() override;

    // Installs the header above the list's content (a later install moves it).
    void installIn(NMScrollView *scrollView);
    NMScrollView *scrollView() const { return scrollView_; }

    void beginRefreshing();
    void endRefreshing();
    bool isRefreshing() const { return refreshing_; }
    bool loading() const { return loading_; }
    void setLoading(bool loading);
    void startLoadingAnimation();

    // Share of the full pull reached (0..1), and whether the tick and bounce ran for it.
    qreal percent() const { return percent_; }
    bool bounced() const { return bounced_; }
    qreal outerCoinScale() const { return outerScale_; }
    qreal innerCoinScale() const { return innerScale_; }
    // The header's bounce scale now (1 at rest).
    qreal bounceScale() const;
    // The hole's rotation now, in quarter turns.
    qreal innerRotation() const { return rotation_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    explicit NMRefreshHeader(RefreshingBlock block);
    void follow();
    void pullStep();
    void releaseStep();
    void animateInset(qreal top, std::function<void()> done);

    RefreshingBlock refreshingBlock_;
    NMScrollView *scrollView_ = nullptr;
    bool refreshing_ = false;
    bool loading_ = false;
    bool bounced_ = false;
    qreal percent_ = 0;
    qreal outerScale_ = 0;
    qreal innerScale_ = 0;
    qreal rotation_ = 0;
    QList<QMetaObject::Connection> connections_;
};

} // namespace nm
