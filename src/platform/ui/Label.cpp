/*
 * Lays out and paints label text in three ways, chosen the same way by sizeThatFits and
 * paintEvent. One-line attributed text is drawn by AttributedText itself. Attributed text with
 * several runs that may wrap goes through one QTextLayout with a format per run. Everything else
 * is split into plain lines by layoutLines. Every size query and paint lays the text out again
 * from scratch. effectiveFont adds kerning and, for one-line labels, the shrink-to-fit size.
 */
#include "Label.h"

#include "PickerSetters.h"
#include "TextFitting.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <memory>

namespace nm {

namespace {

// The lines are already wrapped and elided, lineHeight comes from the font metrics, and width is
// the widest final line.
struct Laid {
    QVector<QString> lines;
    qreal lineHeight = 0;
    qreal width = 0;
};

// Breaks text into at most maxLines lines of width (0 width = no wrapping).
Laid layoutLines(const QString &text, const QFont &font, qreal width, int maxLines, Qt::TextElideMode elide,
                 qreal spacing)
{
    Laid out;
    const QFontMetricsF fm(font);
    out.lineHeight = fm.height();
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (int pi = 0; pi < paragraphs.size(); ++pi) {
        const QString &para = paragraphs[pi];
        // With one line or no width, each paragraph becomes one line without wrapping. Later lines
        // are then cut by maxLines.
        if (maxLines == 1 || width <= 0) {
            out.lines.append(para);
        } else {
            QTextLayout layout(para, font);
            QTextOption opt;
            opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(opt);
            layout.beginLayout();
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(width);
                // Trimming drops the spaces left at wrap points, so measured widths do not count
                // them.
                out.lines.append(para.mid(line.textStart(), line.textLength()).trimmed());
            }
            layout.endLayout();
            // This keeps a label whose text produced no line so far with one empty line.
            if (para.isEmpty() && out.lines.isEmpty())
                out.lines.append(QString());
        }
        if (maxLines > 0 && out.lines.size() >= maxLines)
            break;
    }
    if (maxLines > 0 && out.lines.size() > maxLines)
        out.lines.resize(maxLines);
    // Wrapping and trimming only drop spaces and newlines, so a lower count of other characters
    // means lines were cut. Example: "ab\ncd" with one line keeps "ab" (2 characters against 4),
    // so the last line gets an ellipsis.
    const bool truncated = maxLines > 0 && (out.lines.join(QString()).remove(QLatin1Char(' ')).size() <
                                            QString(text).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')).size());
    for (int i = 0; i < out.lines.size(); ++i) {
        QString &l = out.lines[i];
        const bool last = i == out.lines.size() - 1;
        if (width > 0 && elide != Qt::ElideNone && (fm.horizontalAdvance(l) > width || (last && truncated))) {
            // When the ellipsis fits after the cut line it is simply appended. Otherwise the line
            // plus ellipsis is elided to the width.
            if (last && truncated && fm.horizontalAdvance(l + QChar(0x2026)) <= width)
                l += QChar(0x2026);
            else
                l = fm.elidedText(l + (last && truncated ? QString(QChar(0x2026)) : QString()), elide, width);
        }
        out.width = std::max(out.width, fm.horizontalAdvance(l));
    }
    Q_UNUSED(spacing);
    return out;
}

// Attributed text of several runs on several lines, each run in its own font and colour.
struct RichLaid {
    std::unique_ptr<QTextLayout> layout;
    qreal height = 0;
};

// Precondition: text has at least one run, because the base font is taken from the first run.
// isRich guarantees more than one.
RichLaid layoutRich(const AttributedText &text, qreal width, qreal spacing, Qt::Alignment alignment)
{
    RichLaid out;
    QString string = text.string();
    // A newline becomes a line separator, one character for one, so run offsets stay valid while
    // breaks still happen inside the single layout.
    string.replace(QLatin1Char('\n'), QChar::LineSeparator);
    out.layout = std::make_unique<QTextLayout>(string, text.runs().first().font);
    QList<QTextLayout::FormatRange> formats;
    // Format ranges assume the runs' texts join, in order, to exactly string().
    int start = 0;
    for (const TextRun &run : text.runs()) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = int(run.text.size());
        QFont font = run.font;
        if (run.kerning != 0)
            font.setLetterSpacing(QFont::AbsoluteSpacing, run.kerning);
        range.format.setFont(font);
        range.format.setForeground(run.color);
        formats.append(range);
        start += range.length;
    }
    out.layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(alignment & Qt::AlignHorizontal_Mask);
    out.layout->setTextOption(option);
    out.layout->beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = out.layout->createLine();
        if (!line.isValid())
            break;
        // A width of 0 means no wrapping, done with a very wide line.
        line.setLineWidth(width > 0 ? width : 100000);
        line.setPosition(QPointF(0, y));
        y += line.height() + spacing;
    }
    out.layout->endLayout();
    // Spacing is added after every line, so the last one is taken back off. With no lines the
    // height clamps to 0.
    out.height = std::max<qreal>(0, y - spacing);
    return out;
}

} // namespace

Label::Label(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

Label::Label(const QString &text, QWidget *parent) : Label(parent) { setText(text); }

QString Label::text() const { return hasAttributed_ ? attributed_.string() : text_; }

void Label::setText(const QString &text)
{
    text_ = text;
    hasAttributed_ = false;
    // The attributed text is cleared so that text(), sizing and painting all take the plain path.
    attributed_ = AttributedText();
    updateGeometry();
    update();
}

void Label::setAttributedText(const AttributedText &text)
{
    attributed_ = text;
    hasAttributed_ = true;
    // text_ mirrors the attributed string, so the plain path (effectiveFont, layoutLines) works on
    // the same characters.
    text_ = text.string();
    updateGeometry();
    update();
}

void Label::setTextColor(const QColor &c)
{
    textColor_ = c;
    update();
}

void Label::setTextColorPicker(const ColorPicker &picker) { dk_setTextColorPicker(this, picker); }

ColorPicker Label::textColorPicker() const { return dk_textColorPicker(this); }

void Label::setTextAlignment(Qt::Alignment a)
{
    // An alignment with only horizontal flags gets vertical centring.
    if (!(a & Qt::AlignVertical_Mask))
        a |= Qt::AlignVCenter;
    alignment_ = a;
    update();
}

void Label::setNumberOfLines(int n)
{
    lines_ = n;
    updateGeometry();
    update();
}

void Label::setLineBreakMode(Qt::TextElideMode mode)
{
    elide_ = mode;
    update();
}

void Label::setLineSpacing(qreal s)
{
    lineSpacing_ = s;
    updateGeometry();
    update();
}

void Label::setKerning(qreal k)
{
    kerning_ = k;
    updateGeometry();
    update();
}

void Label::setAdjustsFontSizeToFitWidth(bool on)
{
    shrink_ = on;
    update();
}

void Label::setUserInteractionEnabled(bool on) { setAttribute(Qt::WA_TransparentForMouseEvents, !on); }

QFont Label::effectiveFont(qreal width) const
{
    QFont f = font();
    if (kerning_ != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, kerning_);
    // Shrinking applies only to one-line labels with a known width. sizeThatFits passes 0, so
    // sizes are measured at the full font.
    if (shrink_ && lines_ == 1 && width > 0) {
        const qreal w = QFontMetricsF(f).horizontalAdvance(text_);
        if (w > width) {
            // Example: text 200 wide in 150 with a minimum scale of 0.5 gives 0.75, so a 12 pt
            // font becomes 9 pt.
            const qreal scale = std::max(minScale_, width / w);
            if (f.pixelSize() > 0) {
                // Whole pixels: the largest size that fits, down to the smallest allowed; what
                // still does not fit is elided.
                f = nm_fontFittingWidth(text_, f, width, std::max(1, int(std::ceil(f.pixelSize() * minScale_))));
            } else {
                f.setPointSizeF(std::max(1.0, f.pointSizeF() * scale));
            }
        }
    }
    return f;
}

QSizeF Label::sizeThatFits(const QSizeF &bounds) const
{
    // One-line attributed text reports its natural line size and ignores bounds.
    if (hasAttributed_ && lines_ == 1)
        return attributed_.lineSize();
    if (isRich()) {
        const RichLaid laid = layoutRich(attributed_, bounds.width(), attributed_.lineSpacing(), alignment_);
        // A positive bounds height caps the height; the width is the bounds width when given,
        // otherwise the layout's widest line.
        const qreal h = bounds.height() > 0 ? std::min(laid.height, bounds.height()) : laid.height;
        return {std::ceil(bounds.width() > 0 ? bounds.width() : laid.layout->maximumWidth()), std::ceil(h)};
    }
    const QFont f = effectiveFont(0);
    const qreal spacing = hasAttributed_ ? attributed_.lineSpacing() : lineSpacing_;
    // Lines are measured without elision, so widths are the full line widths.
    const Laid laid = layoutLines(text_, f, bounds.width() > 0 ? bounds.width() : 0, lines_, Qt::ElideNone, spacing);
    // Even empty text takes one line height.
    const int n = std::max<int>(1, int(laid.lines.size()));
    qreal h = n * laid.lineHeight + (n - 1) * spacing;
    if (bounds.height() > 0)
        h = std::min(h, bounds.height());
    return {std::ceil(laid.width), std::ceil(h)};
}

void Label::sizeToFit()
{
    // One-line labels measure unbounded. Others wrap at the current width, or at 10000 while the
    // widget has no width.
    const QSizeF s = sizeThatFits(lines_ == 1 ? QSizeF() : QSizeF(width() > 0 ? width() : 10000, 0));
    resize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

QSize Label::sizeHint() const
{
    // The hint for multi-line labels wraps at no less than 100 pixels.
    const QSizeF s = sizeThatFits(QSizeF(lines_ == 1 ? 0 : std::max(width(), 100), 0));
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

void Label::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF r = rect();
    if (hasAttributed_ && lines_ == 1) {
        const QSizeF s = attributed_.lineSize();
        qreal x = r.left();
        if (alignment_ & Qt::AlignHCenter)
            x = r.left() + (r.width() - s.width()) / 2;
        else if (alignment_ & Qt::AlignRight)
            x = r.right() - s.width();
        qreal top = r.top() + (r.height() - s.height()) / 2;
        if (alignment_ & Qt::AlignTop)
            top = r.top();
        else if (alignment_ & Qt::AlignBottom)
            top = r.bottom() - s.height();
        // drawLine takes the baseline, so ascent is added to the top of the line box.
        attributed_.drawLine(p, QPointF(x, top + attributed_.ascent()));
        return;
    }
    if (isRich()) {
        const RichLaid laid = layoutRich(attributed_, r.width(), attributed_.lineSpacing(), alignment_);
        qreal top = r.top() + (r.height() - laid.height) / 2;
        if (alignment_ & Qt::AlignTop)
            top = r.top();
        else if (alignment_ & Qt::AlignBottom)
            top = r.bottom() - laid.height;
        laid.layout->draw(&p, QPointF(r.left(), top));
        return;
    }
    // Plain (or multi-line attributed in one run, drawn in its attributes).
    QFont f = effectiveFont(r.width());
    QColor color = textColor_;
    // Attributed text that is not rich uses its first run's font and colour instead of
    // effectiveFont, so label kerning and shrinking do not apply to it.
    if (hasAttributed_ && !attributed_.runs().isEmpty()) {
        f = attributed_.runs().first().font;
        color = attributed_.runs().first().color;
    }
    const qreal spacing = hasAttributed_ ? attributed_.lineSpacing() : lineSpacing_;
    // No more lines than fit the height; the last one shown is elided.
    const qreal lineHeight = QFontMetricsF(f).height();
    // Example: height 50, line height 16, spacing 4 gives 54 / 20 = 2.7, so 2 lines; at least 1 is
    // always allowed.
    const int fitting = std::max(1, int((r.height() + spacing) / (lineHeight + spacing)));
    // A line count of 0 means as many lines as fit the height.
    const int maxLines = lines_ == 0 ? fitting : std::min(lines_, fitting);
    const Laid laid = layoutLines(text_, f, r.width(), maxLines, elide_, spacing);
    const int n = int(laid.lines.size());
    const qreal total = n * laid.lineHeight + std::max(0, n - 1) * spacing;
    qreal y = r.top() + (r.height() - total) / 2;
    if (alignment_ & Qt::AlignTop)
        y = r.top();
    else if (alignment_ & Qt::AlignBottom)
        y = r.bottom() - total;
    p.setFont(f);
    p.setPen(color);
    const QFontMetricsF fm(f);
    for (const QString &line : laid.lines) {
        const qreal w = fm.horizontalAdvance(line);
        qreal x = r.left();
        if (alignment_ & Qt::AlignHCenter)
            x = r.left() + (r.width() - w) / 2;
        else if (alignment_ & Qt::AlignRight)
            x = r.right() - w;
        // Each line is placed by its baseline, the line top plus the ascent.
        p.drawText(QPointF(x, y + fm.ascent()), line);
        y += laid.lineHeight + spacing;
    }
}

bool Label::isRich() const { return hasAttributed_ && lines_ != 1 && attributed_.runs().size() > 1; }

void Label::mouseReleaseEvent(QMouseEvent *e)
{
    // The signal is sent only for a release inside the label. Releases reach the label only while
    // it is not transparent for the mouse.
    if (rect().contains(e->position().toPoint()))
        emit clicked();
}

void Label::changeEvent(QEvent *e)
{
    // Sizes depend on the font, so layouts must ask for the hint again.
    if (e->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(e);
}

} // namespace nm
