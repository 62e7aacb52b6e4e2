#pragma once
// Where a screen presented as a sheet sits in its host, and its rounded top; shared by the
// presentation and by the host, which fits presented screens to a new window size.

#include <QRect>

class QWidget;

namespace nm {

QRect sheetGeometry(const QWidget *host);
void roundTopCorners(QWidget *view, int radius);

} // namespace nm
