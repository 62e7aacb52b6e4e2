/*
 * Sets up a chart axis label: frame, bold 11-pixel font, centred, any number of lines, shrinking
 * to fit.
 */
#include "ZTChartLabel.h"

#include <QFont>

namespace nm {

ZTChartLabel::ZTChartLabel(const QRect &frame, QWidget *parent) : Label(parent)
{
    setGeometry(frame);
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(11);
    setFont(font);
    setTextAlignment(Qt::AlignCenter);
    setAdjustsFontSizeToFitWidth(true);
    setNumberOfLines(0);
}

} // namespace nm
