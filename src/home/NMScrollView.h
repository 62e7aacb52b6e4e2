#pragma once
// A vertically scrolling view drawn by the app: its content lives in contentView(), moved by
// contentOffset. Scrolls by the wheel and by dragging with the mouse (a drag past the top
// follows with resistance and springs back on release, for pull-down headers); a press and
// release without a drag is a tap. Horizontal drags are left to an owner that filters the
// view's events (the day pager).

#include <QElapsedTimer>
#include <QMargins>
#include <QPointF>
#include <QWidget>

namespace nm {

class NMRefreshHeader;

class NMScrollView : public QWidget {
    Q_OBJECT
public:
    // Movement in points after which a press becomes a drag.
    static constexpr qreal kDragThreshold = 8;

    explicit NMScrollView(QWidget *parent = nullptr);

    QWidget *contentView() const { return content_; }
    QPointF contentOffset() const { return offset_; }
    void setContentOffset(const QPointF &offset, bool animated = false);
    qreal contentHeight() const { return contentHeight_; }
    void setContentHeight(qreal height);
    QMargins contentInset() const { return inset_; }
    void setContentInset(const QMargins &inset);
    // The largest offset at rest (the end of the content above the bottom inset).
    qreal maximumOffsetY() const;
    bool isDragging() const { return dragging_; }
    bool isTracking() const { return tracking_; }
    // Whether offsets past the ends spring back (true) or are clamped.
    void setBounces(bool bounces) { bounces_ = bounces; }
    // The pull-down header above the content (owned by the view).
    NMRefreshHeader *nm_header() const { return header_; }
    void setNm_header(NMRefreshHeader *header);

signals:
    void contentOffsetChanged(const QPointF &offset);
    void willBeginDragging();
    void didEndDragging();
    // A press and release at pos (view coordinates) without a drag.
    void tapped(const QPointF &pos);
    void resized();

protected:
    // Hook for subclasses: the offset changed (content already moved).
    virtual void scrollViewDidScroll() {}
    void resizeEvent(QResizeEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void applyOffset(const QPointF &offset);
    void settle();

    QWidget *content_;
    QPointF offset_;
    qreal contentHeight_ = 0;
    QMargins inset_;
    bool bounces_ = true;
    bool tracking_ = false;
    bool dragging_ = false;
    QPointF pressPos_;
    QPointF lastPos_;
    NMRefreshHeader *header_ = nullptr;
};

} // namespace nm
