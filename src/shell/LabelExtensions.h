#pragma once
// What the app adds to labels: factories in the app fonts, line spacing, the full-content
// popover on tap, and the money text (grouped thousands, two decimals, optional currency
// symbol, a smaller, fainter, raised decimal part).

#include "AttributedText.h"
#include "ColorPicker.h"
#include "Label.h"

#include <functional>

namespace nm {

Label *nm_labelWithFontSize(qreal size, const QColor &color, const QString &text, QWidget *parent = nullptr);
Label *nm_labelWithSkiaFontSize(qreal size, const QColor &color, const QString &text, QWidget *parent = nullptr);
Label *nm_labelWithFontSize(qreal size, const ColorPicker &color, int numberOfLines, Qt::Alignment alignment,
                            const QString &text, QWidget *parent = nullptr);
Label *createARemarkLabel(QWidget *parent = nullptr);
Label *createANumberLabelWithSize(qreal size, QWidget *parent = nullptr);

// Line spacing s with the label's font, alignment and a kerning of 1.5.
struct LineSpacingAttributes {
    QFont font;
    qreal lineSpacing = 0;
    Qt::Alignment alignment;
    qreal kerning = 1.5;
};
LineSpacingAttributes nm_attributesWithLineSpacing(const Label *label, qreal spacing);
// Sets the label's current text again with those attributes (set the text first).
void nm_setLineSpacing(Label *label, qreal spacing);

// Full-content popover: a tap on the label shows its text in a popover pointing at its top
// (position 0) or bottom (1) edge. The popover itself is shown by the presenter installed
// with nm_setFullContentPopoverPresenter (anchor in the window's coordinates).
void nm_enablePopoverFullContent(Label *label, int position = 0);
int popoverPosition(const Label *label);
void setPopoverPosition(Label *label, int position);
using FullContentPresenter = std::function<void(Label *label, const QPoint &anchorInWindow, QWidget *window)>;
void nm_setFullContentPopoverPresenter(FullContentPresenter presenter);
void nm_showFullContent(Label *label);

// The money text of an amount text. With useDefaultColor the label's own text colour;
// otherwise its text-colour picker, else dk_numberDimColor (income) / dk_numberColor
// (expense), resolved now. Text with "," is shown as given; other text is read as a number
// (not a number = 0) and written "###,##0.00" (half to even), with the currency symbol in
// front when asked. From the last "." on: font size max(size - 6, 6), alpha 0.5, raised by
// the difference of the cap heights.
AttributedText nm_formatNumber(const Label *label, const QString &text, bool positive,
                               bool shouldAddCurrencySymbolPrefix = false, bool useDefaultColor = false);
// Ignores empty text; otherwise sets the money text on the label.
void nm_setNumber(Label *label, const QString &text, bool positive, bool shouldAddCurrencySymbolPrefix = false,
                  bool useDefaultColor = false);
// The plain money string: "1,234.50" or "¤1,234.50" with symbol (no sign).
QString nm_moneyString(const QString &text, bool withSymbol);
// The currency symbol money texts use (the cache manager's).
QString nm_moneyCurrencySymbol();

} // namespace nm
