/*
 * Stacks a 100-point empty face under a loading indicator and centres both on each resize; start
 * shows and animates the indicator, end only stops it, and empty also shows the face.
 */
#include "NMStatisticLoadingView.h"

#include "ColorExtensions.h"
#include "NMAmazingLoadingView.h"
#include "Label.h"
#include "NMEmptyFaceView.h"

using namespace nm;

NMStatisticLoadingView::NMStatisticLoadingView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    emptyFace_ = new NMEmptyFaceView(this);
    emptyFace_->resize(100, 100);
    loading_ = new NMAmazingLoadingView(dk_commonHighlightedTextColor().current(), this);
    loading_->setBackgroundTintColor(Qt::transparent);
}

void NMStatisticLoadingView::start()
{
    loading_->show();
    loading_->startAnimating();
}

void NMStatisticLoadingView::end()
{
    loading_->stopAnimating();
}

void NMStatisticLoadingView::empty()
{
    end();
    emptyFace_->show();
}

void NMStatisticLoadingView::resizeEvent(QResizeEvent *)
{
    emptyFace_->move((width() - 100) / 2, (height() - 100) / 2);
    // An invalid size hint falls back to 150 by 150, so the indicator still gets a size to centre.
    const QSize s = loading_->sizeHint().isValid() ? loading_->sizeHint() : QSize(150, 150);
    loading_->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
}
