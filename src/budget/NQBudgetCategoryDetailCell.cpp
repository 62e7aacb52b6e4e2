/*
 * Shows one budget record as stacked labels and an optional thumbnail, laid out top to bottom by
 * layoutViews from each label's fitted size. setRecord stores the record and image info, fills the
 * labels and keeps the amount text so the theme binding can style it again. A thumbnail click
 * builds a photo-browser item and presents the browser over the current view controller's view, or
 * the window. The large image loads lazily from the record's stored bytes when their pixel size
 * can be read. photoBrowser_ keeps a second browser from opening while one is open.
 */
#include "NQBudgetCategoryDetailCell.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Label.h"
#include "LabelExtensions.h"
#include "NMAmount.h"
#include "NMDateUtil.h"
#include "NMFlowDetailImageView.h"
#include "NMPhotoBrowser.h"
#include "StringExtensions.h"
#include "ThemeManager.h"
#include "ViewController.h"
#include "ViewControllerExtensions.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
// Every label here uses the normal font at the given size, coloured by the given picker.
Label *label(qreal size, const ColorPicker &picker, QWidget *parent)
{
    auto *l = new Label(parent);
    l->setFont(nm_normalFontWithSize(size));
    l->setTextColorPicker(picker);
    return l;
}
} // namespace

NQBudgetCategoryDetailCell::NQBudgetCategoryDetailCell(QWidget *parent) : QWidget(parent)
{
    nameLabel_ = label(16, nq_primaryTextColorPicker(), this);
    moneyLabel_ = label(16, nq_primaryTextColorPicker(), this);
    moneyLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    markLabel_ = label(14, nq_secondaryTextColorPicker(), this);
    markLabel_->setNumberOfLines(0);
    timeLabel_ = label(12, nq_secondaryTextColorPicker(), this);
    thumbImageView_ = new NMFlowDetailImageView(this);
    thumbImageView_->hide();
    connect(thumbImageView_, &NMFlowDetailImageView::clicked, this, &NQBudgetCategoryDetailCell::tapThumbImageAction);
    // The amount's colours are fixed when it is set: set it again for the new theme.
    ThemeManager::sharedInstance().bind(this, QStringLiteral("detailCell"), [this](ThemeVersion) {
        // Skipped before the first record, when there is no amount to restyle.
        if (!number_.isEmpty())
            nm_setNumber(moneyLabel_, number_, false);
        update();
    });
}

void NQBudgetCategoryDetailCell::setRecord(const NMBudgetRecord &record, const NQBudgetImageInfo &image)
{
    image_ = image;
    record_ = record;
    // A null record still replaces image_ and record_, but the labels, thumbnail and
    // getLargeImageBlock keep their previous values.
    if (!record)
        return;
    // An empty categoryTitle falls back to the category model's title when there is one. Either
    // way the text goes through nm_tagWithTagKey.
    nameLabel_->setText(nm_tagWithTagKey(record->categoryTitle.isEmpty() && record->categoryModel
                                             ? record->categoryModel->title
                                             : record->categoryTitle));
    timeLabel_->setText(NMDateUtil::nm_formalDateStringFromDate(record->createdTime));
    markLabel_->setText(record->remark);
    thumbImageView_->setImage(image.image);
    thumbImageView_->setVisible(!image.image.isNull());
    // The block fetches the image only when the browser needs it.
    getLargeImageBlock = [record] { return record->getImage(); };
    number_ = NMAmount::plainText(record->cents());
    nm_setNumber(moneyLabel_, number_, false);
    layoutViews();
}

void NQBudgetCategoryDetailCell::tapThumbImageAction()
{
    presentFullImageView();
}

void NQBudgetCategoryDetailCell::presentFullImageView()
{
    // Nothing opens without a block, while a browser from this row is still open, or when the
    // thumbnail is hidden. The QPointer clears when the browser is destroyed, which allows a later
    // reopen.
    if (!getLargeImageBlock || photoBrowser_ || !thumbImageView_->isVisible())
        return;
    NMPhotoBrowserItem item;
    item.thumbView = thumbImageView_;
    item.thumbImage = thumbImageView_->image();
    // The stored photo is decoded off the GUI thread at no more than the browser asks for;
    // without one, the block's full image.
    const QByteArray bytes = record_ && record_->firstImageAsset ? record_->firstImageAsset->storedData() : QByteArray();
    const QSize pixels = NMFlowDetailImageView::imageSize(bytes);
    // An invalid or empty size means the bytes are absent or unreadable, so the block's full image
    // is used instead.
    if (pixels.isValid() && !pixels.isEmpty()) {
        item.largeImageSize = pixels;
        item.largeImageLoader = [bytes](const QSize &most) { return NMFlowDetailImageView::decodeScaled(bytes, most, 1); };
    } else {
        item.largeImage = getLargeImageBlock();
        // With no image at all, no browser is opened.
        if (item.largeImage.isNull())
            return;
        item.largeImageSize = item.largeImage.size();
    }
    NMPhotoBrowser *browser = NMPhotoBrowser::make({item});
    if (!browser)
        return;
    photoBrowser_ = browser;
    ViewController *top = currentViewController();
    // Presented from the thumbnail, so the browser grows out of it and closes back into it.
    browser->presentFromView(thumbImageView_, top ? top->view() : window(), true, {});
}

void NQBudgetCategoryDetailCell::resizeEvent(QResizeEvent *)
{
    layoutViews();
}

void NQBudgetCategoryDetailCell::layoutViews()
{
    const int left = 16;
    const int right = width() - 16;
    // One extra point of width keeps the fitted text from being clipped after rounding to whole
    // points.
    const auto fit = [](Label *l, double w) { return l->sizeThatFits({w, 1e6}).toSize() + QSize(1, 0); };
    QSize s = fit(nameLabel_, 1e6);
    // The name is capped at the inner width minus 100, leaving room on the right for the amount.
    nameLabel_->setGeometry(left, 16, std::min(s.width(), right - left - 100), s.height());
    // Right-aligned in a wide box: the styled amount measures narrower than it draws.
    s = fit(moneyLabel_, 1e6);
    const int moneyW = std::max(s.width(), 160);
    moneyLabel_->setGeometry(right - moneyW, 16, moneyW, s.height());
    // The remark spans the row minus 16 on each side; for example, width 375 gives 343.
    const int markW = width() - 16 - left;
    // An empty remark takes zero height, so the date then sits 12 points below the name (6 + 6).
    s = markLabel_->text().isEmpty() ? QSize(markW, 0) : fit(markLabel_, markW);
    markLabel_->setGeometry(left, nameLabel_->geometry().bottom() + 1 + 6, markW, s.height());
    int below = markLabel_->geometry().bottom() + 1;
    if (!image_.image.isNull()) {
        // The thumbnail's size comes from the image info: the width is truncated and the height
        // rounded.
        thumbRect_ = QRect(left, below + 6, int(image_.showWidth), int(std::round(image_.showHeight)));
        below = thumbRect_.bottom() + 1;
    } else {
        thumbRect_ = QRect();
    }
    // With no image this sets an empty rect; setRecord has already hidden the view.
    thumbImageView_->setGeometry(thumbRect_);
    s = fit(timeLabel_, 1e6);
    timeLabel_->setGeometry(left, below + 6, s.width(), s.height());
}

void NQBudgetCategoryDetailCell::paintEvent(QPaintEvent *)
{
    // Rows and the list's background form one card-coloured surface.
    QPainter p(this);
    // Without this fill the rows would show the scroll content's background rather than the card
    // colour.
    p.fillRect(rect(), nq_cardBGColorPicker().current());
}

} // namespace nm
