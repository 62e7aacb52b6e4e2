#pragma once
// The period segment: one item per title and a last item with the "icon_filter" image, on a
// rounded background, the selected item under a sliding block. A tap on an item selects it and
// then reports valueChanged (also when it was selected already); a tap on the selected item
// first calls doubleTapHandler, a tap on another plays the light click.

#include <QStringList>
#include <QWidget>
#include <functional>

class NMStaticSegment : public QWidget {
    Q_OBJECT
public:
    explicit NMStaticSegment(QWidget *parent = nullptr);

    QStringList titles() const { return titles_; }
    void setTitles(const QStringList &titles);
    int currentIndex() const { return currentIndex_; }
    // Moves the block to the item in 0.25 s; the current index changes nothing.
    void setCurrentIndex(int index);
    int itemCount() const { return int(titles_.size()) + 1; }
    QRectF itemFrame(int index) const;
    // The block's frame now (it slides between items).
    QRectF sliderFrame() const;
    std::function<void(int index)> doubleTapHandler;

signals:
    void valueChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QStringList titles_;
    int currentIndex_ = 0;
    int previousIndex_ = 0;
};
