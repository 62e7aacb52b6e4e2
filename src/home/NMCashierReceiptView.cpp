#include "NMCashierReceiptView.h"

#include "NMRecycleView.h"
#include "ViewExtensions.h"

namespace nm {

namespace {
bool gAnimating = false;
}

bool NMCashierReceiptView::isAnimating() { return gAnimating; }
void NMCashierReceiptView::setIsAnimating(bool animating) { gAnimating = animating; }

NMCashierReceiptView::NMCashierReceiptView(const QRect &frame, NMRecycleView *receiptView, QWidget *bottomMenuBar,
                                           QWidget *parent)
    : QWidget(parent), pager_(receiptView), bottomMenuBar_(bottomMenuBar)
{
    setGeometry(frame);
    pager_->setParent(this);
    if (bottomMenuBar_)
        bottomMenuBar_->setParent(this);
    lip_ = nm_createAMouthlip(this);
    updateSubviewsLayout();
}

void NMCashierReceiptView::updateSubviewsLayout()
{
    pager_->setGeometry(0, kPagerTop, width(), std::max(0, height() - kPagerTop));
    lip_->setGeometry(5, 0, std::max(0, width() - 10), 12);
    lip_->raise();
    if (bottomMenuBar_) {
        bottomMenuBar_->setGeometry(0, height() - bottomMenuBar_->height(), width(), bottomMenuBar_->height());
        bottomMenuBar_->raise();
    }
}

void NMCashierReceiptView::resizeEvent(QResizeEvent *)
{
    updateSubviewsLayout();
}

} // namespace nm
