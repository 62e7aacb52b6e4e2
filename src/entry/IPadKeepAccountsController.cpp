/*
 * Lays out the pad entry screen as one centred column, which columnFor computes from the view's
 * current size. Layout, the remark editor area and the sheet sizes all read it afresh, so nothing
 * of the column is stored.
 */
#include "IPadKeepAccountsController.h"

#include "NMUsefulUtil.h"

#include <algorithm>

void IPadKeepAccountsController::registerScreen()
{
    registerMaker(QString::fromLatin1(kScreenName), [] { return new IPadKeepAccountsController; });
}

IPadKeepAccountsController::IPadKeepAccountsController(QObject *parent) : NMKeepAccountsBaseController(parent) {}

IPadKeepAccountsController::Column IPadKeepAccountsController::columnFor(QSize size)
{
    const qreal W = size.width(), H = size.height();
    qreal top = 0.75 * NMUsefulUtil::nm_safeAreaInsets().top();
    // A top inset that is still under 20 after scaling by 0.75 puts the column at the very top.
    if (top < 20)
        top = 0;
    const qreal s = std::min(W, H);
    const qreal width = 0.75 * s;
    const qreal left = (W - width) / 2;
    const QRectF display(left, top, width, 0.5 * H);
    // Example: a 1024×768 view with no top inset gives a display at (224, 0) of 576×384 and the
    // pad at (224, 399) of 576×364.
    const QRectF keyboard(left, display.bottom() + 15, width, 0.5 * s - 20);
    return {display.toRect(), keyboard.toRect()};
}

void IPadKeepAccountsController::layoutViews()
{
    // From the view's size now: a turn or a resize keeps the column centred and whole.
    const Column column = columnFor(view()->size());
    screen()->setGeometry(column.display);
    numberKeyboard()->setGeometry(column.keyboard);
    numberKeyboard()->raise();
}

QRect IPadKeepAccountsController::remarkEditorArea()
{
    const Column column = columnFor(view()->size());
    return column.display.united(column.keyboard);
}

qreal IPadKeepAccountsController::shorterSide()
{
    const QSize size = view()->size();
    return std::min(size.width(), size.height());
}

QSizeF IPadKeepAccountsController::popupContentSize(qreal offsetTop)
{
    // The height is the shorter side less the offset, with a negative offset taken as 0.
    return {0.97 * screen()->width(), shorterSide() - std::max<qreal>(offsetTop, 0)};
}

qreal IPadKeepAccountsController::datePickerOffset()
{
    // The date sheet is 0.4 of the shorter side high.
    return 0.6 * shorterSide();
}
