#pragma once
// A one-line label that scrolls sideways when its text is wider than itself (the calculator
// expression of the entry drawer). A short text sits at the right end; a longer one starts at
// the left edge of the content and the view scrolls to show its end (animated). Drags and the
// wheel scroll it. On phones the left edge fades the text out into the edge colour
// (updateColor; #EBEFF9 at first). Text: number font 18 in nm_dimTextColor.

#include <QColor>
#include <QWidget>

namespace nm {

class Label;

class NMScrollableLabel : public QWidget {
    Q_OBJECT
public:
    explicit NMScrollableLabel(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // The colour the left edge fades to (solid to 0.5 of the 10-point edge, clear at 1).
    void updateColor(const QColor &color);
    QColor edgeColor() const { return edge_; }
    bool hasLeftGradient() const { return gradient_; }

    Label *textLabel() const { return label_; }
    // Horizontal scroll offset of the content (0 = its left edge at the view's left).
    qreal contentOffset() const { return offset_; }
    qreal maximumOffset() const;
    void setContentOffset(qreal offset, bool animated);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    class Edge;
    void layoutText(bool animated);
    void applyOffset(qreal offset);

    QWidget *content_;
    Label *label_;
    QWidget *edgeView_ = nullptr;
    QColor edge_{0xEB, 0xEF, 0xF9};
    bool gradient_ = false;
    qreal offset_ = 0;
    qreal pressX_ = 0;
    qreal pressOffset_ = 0;
};

} // namespace nm
