/*
 * Passes the alpha straight to the widget opacity helper.
 */
#include "ViewAlpha.h"

#include "WidgetOpacity.h"

namespace nm {

void nm_setAlpha(QWidget *view, double alpha)
{
    nm_setWidgetOpacity(view, alpha);
}

} // namespace nm
