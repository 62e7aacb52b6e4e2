#pragma once
// Text in runs of attributes (font, colour, baseline offset, kerning) with paragraph settings,
// drawn by nm::Label. Ranges are in UTF-16 code units of string().
//
//   AttributedText t(QStringLiteral("1,234.50"), font, colour);
//   t.setFont(5, 3, smallFont);  t.setColor(5, 3, faded);  t.setBaselineOffset(5, 3, 4);

#include <QColor>
#include <QFont>
#include <QString>
#include <QVector>

class QPainter;

namespace nm {

struct TextRun {
    QString text;
    QFont font;
    QColor color;
    qreal baselineOffset = 0; // points, positive raises
    qreal kerning = 0;        // extra points after every character
};

class AttributedText {
public:
    AttributedText() = default;
    AttributedText(const QString &text, const QFont &font, const QColor &color);

    QString string() const;
    bool isEmpty() const { return runs_.isEmpty() || string().isEmpty(); }
    const QVector<TextRun> &runs() const { return runs_; }
    void append(const TextRun &run);

    void setFont(int start, int length, const QFont &font);
    void setColor(int start, int length, const QColor &color);
    void setBaselineOffset(int start, int length, qreal offset);
    void setKerning(int start, int length, qreal kerning);
    // Attributes at a position (the run holding it).
    TextRun runAt(int position) const;

    qreal lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(qreal s) { lineSpacing_ = s; }

    // One line: width and height (ascent + descent of the tallest run, raised runs included).
    QSizeF lineSize() const;
    // Draws on one line with the baseline at origin.y().
    void drawLine(QPainter &painter, const QPointF &baselineOrigin) const;
    qreal ascent() const; // above the baseline, raised runs included
    qreal descent() const;

    bool operator==(const AttributedText &o) const;

private:
    template <typename F> void apply(int start, int length, F change);
    QVector<TextRun> runs_;
    qreal lineSpacing_ = 0;
};

} // namespace nm
