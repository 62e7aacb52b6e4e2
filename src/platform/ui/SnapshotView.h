#pragma once
// A widget that paints a snapshot (QWidget::grab()) of another widget with an opacity, a
// scale about its centre and a translation. Pops, slides and cross-fades animate a snapshot
// in a SnapshotView placed over the real widget instead of the live widget, so the real
// widget's geometry is never touched by an animation.
//
//   auto *s = SnapshotView::coverWidget(view);    // grabs view, sits exactly over it
//   view->hide();
//   ... animate s->setOpacity / setScale / setTranslation ...

#include <QPixmap>
#include <QWidget>

namespace nm {

class SnapshotView : public QWidget {
    Q_OBJECT
public:
    explicit SnapshotView(QWidget *parent = nullptr);
    // A snapshot view in source's parent (or window when it has none), over source's
    // geometry, raised above it, showing source's grab(); source stays as it is.
    static SnapshotView *coverWidget(QWidget *source);

    QPixmap pixmap() const { return pixmap_; }
    void setPixmap(const QPixmap &p);
    qreal opacity() const { return opacity_; }
    void setOpacity(qreal o);
    qreal scale() const { return scaleX_; }
    void setScale(qreal s) { setScale(s, s); }
    void setScale(qreal sx, qreal sy);
    QPointF translation() const { return translation_; }
    void setTranslation(const QPointF &t);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPixmap pixmap_;
    qreal opacity_ = 1;
    qreal scaleX_ = 1;
    qreal scaleY_ = 1;
    QPointF translation_;
};

} // namespace nm
