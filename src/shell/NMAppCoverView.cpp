/*
 * Keeps at most one cover alive through the gCover pointer. show() dismisses any earlier cover and
 * makes a new child of the key window that fills it. An event filter on that window resizes the
 * cover whenever the window resizes. The colour picker sets the palette's window colour, which
 * paintEvent fills before drawing the brand name image.
 */
#include "NMAppCoverView.h"

#include "ColorExtensions.h"
#include "NMBrandImages.h"
#include "PickerSetters.h"
#include "WindowHost.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>

namespace nm {

namespace {
// A QPointer, so current() returns null once the cover is deleted.
QPointer<NMAppCoverView> gCover;
} // namespace

NMAppCoverView::NMAppCoverView(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("NMAppCoverView"));
    dk_setBackgroundColorPicker(this, ColorPicker(nm_mainColor(), nm_backgroundColor_night()));
    setGeometry(window->rect());
    window->installEventFilter(this);
}

NMAppCoverView *NMAppCoverView::current() { return gCover; }

void NMAppCoverView::show()
{
    dismiss();
    QWidget *window = WindowHost::keyWindow() ? WindowHost::keyWindow()->window() : nullptr;
    if (!window) {
        const auto tops = QApplication::topLevelWidgets();
        if (!tops.isEmpty())
            window = tops.first();
    }
    if (!window)
        return;
    gCover = new NMAppCoverView(window);
    gCover->raise();
    // Qualified because the static show() hides the widget's own show().
    gCover->QWidget::show();
}

void NMAppCoverView::dismiss()
{
    if (gCover) {
        gCover->hide();
        // Deletion is deferred, but the pointer clears now, so show() can put a new cover in place
        // within the same call.
        gCover->deleteLater();
        gCover = nullptr;
    }
}

bool NMAppCoverView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void NMAppCoverView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QImage name = NMBrandImages::appName();
    const QSizeF size = NMBrandImages::appNameSize();
    // The name image is centred horizontally and 25 points above the vertical middle.
    const QPointF centre(width() / 2.0, height() / 2.0 - 25);
    p.drawImage(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), name);
}

} // namespace nm
