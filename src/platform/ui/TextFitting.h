#pragma once
// A line of text in a width: its font made smaller, a whole pixel at a time down to a smallest
// size, until the text fits; what still does not fit is elided at that size.
//
//   const FittedText fit = nm_fitText(text, font, cell.width(), 7);
//   p.setFont(fit.font);
//   p.drawText(cell, Qt::AlignCenter, fit.text);

#include <QFont>
#include <QString>

namespace nm {

struct FittedText {
    QFont font;
    QString text;
};

// The largest pixel size from font's down to minPixelSize at which text fits width (font as
// given when it fits or has no pixel size).
QFont nm_fontFittingWidth(const QString &text, const QFont &font, qreal width, int minPixelSize);
FittedText nm_fitText(const QString &text, const QFont &font, qreal width, int minPixelSize,
                      Qt::TextElideMode mode = Qt::ElideRight);

} // namespace nm
