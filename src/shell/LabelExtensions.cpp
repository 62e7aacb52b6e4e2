/*
 * Label factories in the app fonts, line-spacing attributes, a tap-to-show full-content popover
 * and money formatting. A tap recognizer on the label calls nm_showFullContent, which hands an
 * anchor point to one process-wide presenter; until nm_setFullContentPopoverPresenter installs
 * one, taps do nothing. Money text runs nm_setNumber, then nm_formatNumber (colour choice), then
 * nm_moneyString (digits and symbol), then nm_moneyAttributedText, which styles the part from the
 * last dot on.
 */
#include "LabelExtensions.h"
#include "MoneyText.h"

#include "NMAmount.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "NMCacheManager.h"
#include "PickerSetters.h"
#include "TapGestureRecognizer.h"

#include <QFontMetricsF>
#include <cmath>
#include <cstdio>

namespace nm {

Label *nm_labelWithFontSize(qreal size, const QColor &color, const QString &text, QWidget *parent)
{
    auto *l = new Label(text, parent);
    l->setFont(nm_normalFontWithSize(size));
    l->setTextColor(color);
    return l;
}

Label *nm_labelWithSkiaFontSize(qreal size, const QColor &color, const QString &text, QWidget *parent)
{
    // Identical to nm_labelWithFontSize; no separate font is used.
    return nm_labelWithFontSize(size, color, text, parent);
}

Label *nm_labelWithFontSize(qreal size, const ColorPicker &color, int numberOfLines, Qt::Alignment alignment,
                            const QString &text, QWidget *parent)
{
    auto *l = new Label(text, parent);
    l->setFont(nm_normalFontWithSize(size));
    l->setTextColorPicker(color);
    l->setNumberOfLines(numberOfLines);
    l->setTextAlignment(alignment);
    return l;
}

Label *createARemarkLabel(QWidget *parent)
{
    auto *l = new Label(parent);
    l->setTextColorPicker(dk_dimTextColor());
    l->setFont(nm_normalFontWithSize(16));
    l->setTextAlignment(Qt::AlignCenter);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

Label *createANumberLabelWithSize(qreal size, QWidget *parent)
{
    auto *l = new Label(parent);
    l->setTextColorPicker(dk_commonTextColor());
    l->setFont(nm_numberFontWithSize(size));
    l->setTextAlignment(Qt::AlignCenter);
    return l;
}

LineSpacingAttributes nm_attributesWithLineSpacing(const Label *label, qreal spacing)
{
    return {label->font(), spacing, label->textAlignment(), 1.5};
}

void nm_setLineSpacing(Label *label, qreal spacing)
{
    // Re-sets the label's existing text, so the text must be set before this call.
    const LineSpacingAttributes a = nm_attributesWithLineSpacing(label, spacing);
    const QString text = label->text();
    label->setText(text);
    label->setFont(a.font);
    label->setLineSpacing(a.lineSpacing);
    label->setKerning(a.kerning);
    label->setTextAlignment(a.alignment);
}

// --- Full-content popover ---
namespace {
// Function-local static, built on first use and empty until a presenter is installed.
FullContentPresenter &presenter()
{
    static FullContentPresenter p;
    return p;
}
} // namespace

// Stored as a dynamic property on the label; a null label or an unset property reads 0, the top
// edge.
int popoverPosition(const Label *label) { return label ? label->property("popoverPosition").toInt() : 0; }
void setPopoverPosition(Label *label, int position)
{
    if (label)
        label->setProperty("popoverPosition", position);
}
void nm_setFullContentPopoverPresenter(FullContentPresenter p) { presenter() = std::move(p); }

void nm_enablePopoverFullContent(Label *label, int position)
{
    if (!label)
        return;
    setPopoverPosition(label, position);
    // The label must accept interaction for the tap recognizer to receive touches.
    label->setUserInteractionEnabled(true);
    auto *tap = new TapGestureRecognizer(label);
    tap->setHandler([label](GestureRecognizer *g) {
        // Acts only on Ended, so one tap shows the popover once rather than on every state change.
        if (g->state() == GestureRecognizer::State::Ended)
            nm_showFullContent(label);
    });
}

void nm_showFullContent(Label *label)
{
    // Without a parent there is no geometry to map; without a presenter there is nothing to show
    // it.
    if (!label || !label->parentWidget() || !presenter())
        return;
    // QRect::bottom is inclusive, hence + 1. Example: geometry (10, 20, 100, 30) has top 20 and
    // bottom 49, so position 1 gives y 50 and position 0 gives y 20; x is the centre.
    const int y = popoverPosition(label) == 1 ? label->geometry().bottom() + 1 : label->geometry().top();
    const QPoint inParent(label->geometry().center().x(), y);
    QWidget *window = label->window();
    // Maps from parent coordinates into the window's, which the presenter expects for its anchor.
    presenter()(label, label->parentWidget()->mapTo(window, inParent), window);
}

// --- Money text ---
QString nm_moneyCurrencySymbol() { return NMCacheManager::sharedInstance().currencySymbol(); }

QString nm_moneyString(const QString &text, bool withSymbol)
{
    // Text containing a comma counts as already formatted and is returned unchanged, without a
    // symbol even when asked for.
    if (text.contains(QLatin1Char(',')))
        return text;
    // Whole cents of the text (NMAmount), grouped, two decimals; the sign is never shown.
    const qint64 cents = NMAmount::centsFromText(text);
    // Formats the absolute value, so "-12.5" and "12.5" give the same digits.
    const QString out = NMAmount::groupedText(cents < 0 ? -cents : cents);
    return withSymbol ? nm_moneyCurrencySymbol() + out : out;
}

AttributedText nm_formatNumber(const Label *label, const QString &text, bool positive,
                               bool shouldAddCurrencySymbolPrefix, bool useDefaultColor)
{
    const QString s = nm_moneyString(text, shouldAddCurrencySymbolPrefix);
    QColor c;
    if (useDefaultColor) {
        c = label->textColor();
    } else {
        const ColorPicker own = dk_textColorPicker(label);
        // The label's own picker wins; otherwise positive amounts take the dim colour. The colour
        // is resolved to the current theme now, so a later theme change does not recolour this
        // text.
        c = !own.isNull() ? own.current() : (positive ? dk_numberDimColor() : dk_numberColor()).current();
    }
    return nm_moneyAttributedText(s, label->font(), c);
}

AttributedText nm_moneyAttributedText(const QString &money, const QFont &font, const QColor &color)
{
    AttributedText t(money, font, color);
    // lastIndexOf, so only the final dot starts the smaller part.
    const int dot = int(money.lastIndexOf(QLatin1Char('.')));
    if (dot >= 0) {
        // Uses the pixel size when one is set, else takes the point size as a pixel count.
        const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
        QFont small(font.family());
        small.setWeight(font.weight());
        // Example: a 20-pixel font gives 14; a 10-pixel font gives max(4, 6) = 6.
        small.setPixelSize(int(std::max<qreal>(size - 6, 6)));
        QColor faded = color;
        // Halves the existing alpha, so an already translucent colour fades further.
        faded.setAlphaF(color.alphaF() * 0.5f);
        const int len = int(money.size()) - dot;
        t.setFont(dot, len, small);
        t.setColor(dot, len, faded);
        // Raises the smaller part by the cap-height difference so its cap tops line up with the
        // whole part's.
        t.setBaselineOffset(dot, len, QFontMetricsF(font).capHeight() - QFontMetricsF(small).capHeight());
    }
    return t;
}

void nm_setNumber(Label *label, const QString &text, bool positive, bool shouldAddCurrencySymbolPrefix,
                  bool useDefaultColor)
{
    // Empty text leaves the label untouched.
    if (!label || text.isEmpty())
        return;
    label->setText(QString());
    label->setAttributedText(nm_formatNumber(label, text, positive, shouldAddCurrencySymbolPrefix, useDefaultColor));
}

} // namespace nm
