#pragma once
// One line of text that shrinks (down to 1 % of its size) until the whole text fits the width;
// it never wraps or elides.

#include <QColor>
#include <QFont>
#include <QWidget>

namespace nm {

class ShrinkingLabel : public QWidget {
    Q_OBJECT
public:
    explicit ShrinkingLabel(QWidget *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    // The full-size font; the text is scaled down only when painting.
    void setTextFont(const QFont &font);
    QFont textFont() const { return font_; }
    void setColor(const QColor &color);
    QColor color() const { return color_; }
    // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter; the line is centred vertically.
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }

    // The factor the text is drawn at to fit the current width: 1 when it fits at full size,
    // never below 0.01.
    qreal textScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    QFont font_;
    QColor color_ = Qt::black;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

} // namespace nm
