#pragma once
// A view's alpha as a whole (children included), through an opacity effect that exists only
// while the alpha is below 1.

class QWidget;

namespace nm {

void nm_setAlpha(QWidget *view, double alpha);

} // namespace nm
