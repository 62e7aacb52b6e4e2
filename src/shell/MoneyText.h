#pragma once
// Money text painted without a label: the same look as nm_formatNumber gives a label.

#include "AttributedText.h"

namespace nm {

// Money text already written ("1,234.50") in a font and colour; from the last "." on: font size
// max(size - 6, 6), alpha 0.5, raised by the difference of the cap heights.
AttributedText nm_moneyAttributedText(const QString &money, const QFont &font, const QColor &color);

} // namespace nm
