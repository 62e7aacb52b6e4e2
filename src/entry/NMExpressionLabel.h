#pragma once
// The calculator expression of the entry drawer: one line, right-aligned, scrolled to its end
// while it is wider than the label; a horizontal drag or wheel turn scrolls it. Both edges fade
// into the edge colour (the band behind it), which updateColor() animates.

#include <QColor>
#include <QFont>
#include <QWidget>

class NMExpressionLabel : public QWidget {
    Q_OBJECT
public:
    explicit NMExpressionLabel(QWidget *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    void setFont(const QFont &font);
    void setTextColor(const QColor &color);

    QColor edgeColor() const { return edge_; }
    // Fades the edges towards color (over 0.25 s when animated).
    void updateColor(const QColor &color, bool animated = true);

    // How far the text is scrolled back from its end (0 = end shown).
    qreal scrollOffset() const { return scroll_; }
    qreal maxScrollOffset() const;

    // Shown state with a 0.25 s fade (alpha 0 hides it from the mouse).
    qreal alpha() const { return alpha_; }
    void setAlpha(qreal alpha);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    void scrollBy(qreal dx);

    QString text_;
    QFont font_;
    QColor textColor_;
    QColor edge_;
    qreal scroll_ = 0;
    qreal alpha_ = 1;
    qreal lastX_ = 0;
};
