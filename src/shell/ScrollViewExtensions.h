#pragma once
// What the app adds to scroll views: scroll to the top, a flag that keeps the shared
// interactive dismissal from panning together with this scroll view, and the stretchy header.

class QAbstractScrollArea;
class QWidget;

namespace nm {

void nm_scrollToTop(QAbstractScrollArea *scrollView, bool animated);
void setMultiScrollViewsDisable(QWidget *scrollView, bool disable);
bool multiScrollViewsDisable(const QWidget *scrollView); // false until set

// The pull-down header: header goes to the back of scrollView, and the header's
// "additionalView" (a QWidget * property, when set) behind it, kept at the scroll view's size
// with its bottom edge on the top of content (the widget that scrolls; the scroll view itself
// when null), so it shows while the list is pulled down. The old header and its additional
// view are deleted. Nothing happens when header is already the header. A change sets the
// dynamic property "nm_header" of the scroll view (watchers get QDynamicPropertyChangeEvent).
// Fades view out (scrolled further down than offsetY) or in (otherwise) over 0.55 s as the
// scroll view scrolls.
void nm_autoFadeView(QAbstractScrollArea *scrollView, QWidget *view, qreal offsetY);

void setNm_header(QWidget *scrollView, QWidget *header, QWidget *content = nullptr);
QWidget *nm_header(const QWidget *scrollView);

} // namespace nm
