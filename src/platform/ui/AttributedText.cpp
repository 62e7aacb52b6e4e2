/*
 * Keeps a line of text as an ordered list of runs, each run holding a piece of the string and its
 * own font, colour, baseline offset and kerning. The setters go through apply, which splits the
 * runs that straddle the edges of the range so that only the covered characters change.
 * Measurement and drawing then walk the same run order. drawLine advances x by each run's kerned
 * width, so its total equals lineSize's width. The tallest run after its baseline offset sets
 * ascent and descent.
 */
#include "AttributedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace nm {

AttributedText::AttributedText(const QString &text, const QFont &font, const QColor &color)
{
    // The run is added even when the text is empty, so an empty string still gives one run;
    // isEmpty in the header accounts for that.
    runs_.append({text, font, color, 0, 0});
}

QString AttributedText::string() const
{
    QString s;
    for (const TextRun &r : runs_)
        s += r.text;
    return s;
}

void AttributedText::append(const TextRun &run)
{
    // Empty runs are dropped, so runs appended later never hold zero characters.
    if (!run.text.isEmpty())
        runs_.append(run);
}

// Runs with the same attributes are never merged back, so repeated calls can leave more runs than
// needed.
template <typename F> void AttributedText::apply(int start, int length, F change)
{
    // A negative start or an empty range changes nothing. A range past the end overlaps no run and
    // also changes nothing.
    if (length <= 0 || start < 0)
        return;
    const int end = start + length;
    QVector<TextRun> out;
    int pos = 0;
    for (const TextRun &r : runs_) {
        // [rs, re) is the run's span in UTF-16 units of string(), and [a, b) is its overlap with
        // the range.
        const int rs = pos, re = pos + int(r.text.size());
        pos = re;
        const int a = std::max(rs, start), b = std::min(re, end);
        if (a >= b) {
            out.append(r);
            continue;
        }
        // For example, with one run "1,234.50" and apply(5, 3), a=5 and b=8. This gives a head
        // "1,234" and a changed ".50", with no tail because b equals re.
        if (a > rs) {
            TextRun head = r;
            head.text = r.text.mid(0, a - rs);
            out.append(head);
        }
        TextRun mid = r;
        mid.text = r.text.mid(a - rs, b - a);
        change(mid);
        out.append(mid);
        // The head and the tail are only added when they are non-empty, and mid is never empty
        // because a < b.
        if (b < re) {
            TextRun tail = r;
            tail.text = r.text.mid(b - rs);
            out.append(tail);
        }
    }
    runs_ = out;
}

void AttributedText::setFont(int start, int length, const QFont &font)
{
    apply(start, length, [&](TextRun &r) { r.font = font; });
}

void AttributedText::setColor(int start, int length, const QColor &color)
{
    apply(start, length, [&](TextRun &r) { r.color = color; });
}

void AttributedText::setBaselineOffset(int start, int length, qreal offset)
{
    apply(start, length, [&](TextRun &r) { r.baselineOffset = offset; });
}

void AttributedText::setKerning(int start, int length, qreal kerning)
{
    apply(start, length, [&](TextRun &r) { r.kerning = kerning; });
}

TextRun AttributedText::runAt(int position) const
{
    int pos = 0;
    for (const TextRun &r : runs_) {
        // A position outside the string matches no run and falls through to a default TextRun.
        if (position >= pos && position < pos + r.text.size())
            return r;
        pos += int(r.text.size());
    }
    return {};
}

namespace {
// Letter spacing is set only when there is kerning, so unkerned runs keep the font exactly as
// given.
QFont kerned(const TextRun &r)
{
    QFont f = r.font;
    if (r.kerning != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, r.kerning);
    return f;
}
} // namespace

qreal AttributedText::ascent() const
{
    qreal a = 0;
    for (const TextRun &r : runs_)
        a = std::max(a, QFontMetricsF(r.font).ascent() + r.baselineOffset);
    return a;
}

qreal AttributedText::descent() const
{
    qreal d = 0;
    // Raising a run shrinks its descent and lowering it grows the descent, which mirrors ascent().
    for (const TextRun &r : runs_)
        d = std::max(d, QFontMetricsF(r.font).descent() - r.baselineOffset);
    return d;
}

QSizeF AttributedText::lineSize() const
{
    qreal w = 0;
    for (const TextRun &r : runs_)
        w += QFontMetricsF(kerned(r)).horizontalAdvance(r.text);
    return {w, ascent() + descent()};
}

void AttributedText::drawLine(QPainter &painter, const QPointF &origin) const
{
    qreal x = origin.x();
    for (const TextRun &r : runs_) {
        const QFont f = kerned(r);
        painter.setFont(f);
        painter.setPen(r.color);
        // Screen y grows downward, so subtracting a positive offset raises the run, as the TextRun
        // comment states.
        painter.drawText(QPointF(x, origin.y() - r.baselineOffset), r.text);
        x += QFontMetricsF(f).horizontalAdvance(r.text);
    }
}

bool AttributedText::operator==(const AttributedText &o) const
{
    // Runs are compared in order, so the same string split into runs differently compares unequal.
    // The line spacing must match as well.
    if (runs_.size() != o.runs_.size() || lineSpacing_ != o.lineSpacing_)
        return false;
    for (int i = 0; i < runs_.size(); ++i) {
        const TextRun &a = runs_[i], &b = o.runs_[i];
        if (a.text != b.text || a.font != b.font || a.color != b.color || a.baselineOffset != b.baselineOffset ||
            a.kerning != b.kerning)
            return false;
    }
    return true;
}

} // namespace nm
