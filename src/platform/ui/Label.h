#pragma once
// A painted label (the app's UILabel): plain or attributed text, a text colour (or a text
// colour picker that follows the theme), alignment, line count, line spacing and kerning,
// elision, shrink-to-fit, sizeThatFits / sizeToFit. Transparent for the mouse unless
// setUserInteractionEnabled(true).

#include "AttributedText.h"
#include "ColorPicker.h"

#include <QWidget>

namespace nm {

class Label : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
public:
    explicit Label(QWidget *parent = nullptr);
    explicit Label(const QString &text, QWidget *parent = nullptr);

    QString text() const;
    // Plain text; drops any attributed text.
    void setText(const QString &text);
    const AttributedText &attributedText() const { return attributed_; }
    bool hasAttributedText() const { return hasAttributed_; }
    void setAttributedText(const AttributedText &text);

    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor &c);
    // Themed text colour; textColorPicker() is null when none was set.
    void setTextColorPicker(const ColorPicker &picker);
    ColorPicker textColorPicker() const;

    Qt::Alignment textAlignment() const { return alignment_; }
    void setTextAlignment(Qt::Alignment a);
    int numberOfLines() const { return lines_; } // 0 = unlimited
    void setNumberOfLines(int n);
    Qt::TextElideMode lineBreakMode() const { return elide_; }
    void setLineBreakMode(Qt::TextElideMode mode);
    qreal lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(qreal s);
    qreal kerning() const { return kerning_; }
    void setKerning(qreal k);
    bool adjustsFontSizeToFitWidth() const { return shrink_; }
    void setAdjustsFontSizeToFitWidth(bool on);
    qreal minimumScaleFactor() const { return minScale_; }
    void setMinimumScaleFactor(qreal f) { minScale_ = f; }
    void setUserInteractionEnabled(bool on);

    QSizeF sizeThatFits(const QSizeF &bounds) const;
    void sizeToFit();
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    QFont effectiveFont(qreal width) const;
    // Attributed text of several runs that may wrap: each run keeps its font and colour.
    bool isRich() const;
    QString text_;
    AttributedText attributed_;
    bool hasAttributed_ = false;
    QColor textColor_{Qt::black};
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    int lines_ = 1;
    Qt::TextElideMode elide_ = Qt::ElideRight;
    qreal lineSpacing_ = 0;
    qreal kerning_ = 0;
    bool shrink_ = false;
    qreal minScale_ = 0.5;
};

} // namespace nm
