#pragma once
// What the app adds to scroll views: scroll to the top, and a flag that keeps the shared
// interactive dismissal from panning together with this scroll view.

class QAbstractScrollArea;
class QWidget;

namespace nm {

void nm_scrollToTop(QAbstractScrollArea *scrollView, bool animated);
void setMultiScrollViewsDisable(QWidget *scrollView, bool disable);
bool multiScrollViewsDisable(const QWidget *scrollView); // false until set

} // namespace nm
