/*
 * Builds a tag row inside the swipe cell's top content view: a multi-line title label inset 15
 * points on each side, and a 1-point separator along the bottom. Reorder mode narrows the label by
 * another 30 points. It also draws a three-bar handle, painted on the top view from this cell's
 * event filter. The same filter sizes the label again whenever the top view resizes. A tap
 * recognizer on the top view emits tapped only when the gesture ends while reorder mode is off.
 */
#include "NMTagCell.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "PickerSetters.h"
#include "StringExtensions.h"
#include "TapGestureRecognizer.h"
#include "ThemeManager.h"

#include <QEvent>
#include <QPainter>

using namespace nm;

NMTagCell::NMTagCell(QWidget *parent) : NMSwipeCell(parent)
{
    dk_setBackgroundColorPicker(topContentView(), dk_popupBackgroundColor());
    titleLabel_ = new Label(topContentView());
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setFont(nm_normalFontWithSize(20));
    dk_setTextColorPicker(titleLabel_, dk_commonTextColor());
    separator_ = new QWidget(topContentView());
    dk_setBackgroundColorPicker(separator_, dk_separatorColorForCell());
    topContentView()->installEventFilter(this);
    auto *tap = new TapGestureRecognizer(topContentView());
    tap->setHandler([this](GestureRecognizer *g) {
        // Taps are ignored in reorder mode, so pressing a row to drag it never also picks the tag.
        if (g->state() == GestureRecognizer::State::Ended && !reordering_)
            emit tapped(this);
    });
}

void NMTagCell::configureCellWithTitle(const QString &title)
{
    title_ = title;
    titleLabel_->setText(nm_tagWithTagKey(title));
}

void NMTagCell::setReordering(bool on)
{
    reordering_ = on;
    setCursor(on ? Qt::OpenHandCursor : Qt::ArrowCursor);
    topContentView()->update();
}

void NMTagCell::resizeEvent(QResizeEvent *e)
{
    NMSwipeCell::resizeEvent(e);
    const int w = topContentView()->width(), h = topContentView()->height();
    // Label width is the top view's width less 30, and less 30 more with the handle shown: a
    // 375-point row gives 345, or 315 while reordering.
    titleLabel_->setGeometry(15, 0, std::max(0, w - 30 - (reordering_ ? 30 : 0)), h);
    separator_->setGeometry(15, h - 1, std::max(0, w - 30), 1);
}

bool NMTagCell::eventFilter(QObject *watched, QEvent *event)
{
    // The filter paints first and returns false, so the paint event still reaches the top view
    // itself.
    if (watched == topContentView() && event->type() == QEvent::Paint && reordering_) {
        // The drag handle: three short bars at the right edge.
        QWidget *top = topContentView();
        QPainter p(top);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = dk_dimTextColor().current();
        p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
        // Each bar is 18 points long, starting 35 points from the right edge; the bars are 6
        // points apart, centred vertically.
        const qreal x = top->width() - 35, cy = top->height() / 2.0;
        for (int i = -1; i <= 1; ++i)
            p.drawLine(QPointF(x, cy + i * 6), QPointF(x + 18, cy + i * 6));
        return false;
    }
    // The label follows the top view's own resizes with the same width rule as resizeEvent.
    if (watched == topContentView() && event->type() == QEvent::Resize)
        titleLabel_->setGeometry(15, 0, std::max(0, topContentView()->width() - 30 - (reordering_ ? 30 : 0)),
                                 topContentView()->height());
    return NMSwipeCell::eventFilter(watched, event);
}
