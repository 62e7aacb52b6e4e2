#pragma once
// One expense record in a category's budget detail: title and amount, the remark, the photo
// thumbnail when there is one, and the date. A click on the thumbnail opens the photo in the
// browser over the screen the user sees, growing out of the thumbnail and closing back into it.

#include "NMPhotoBrowser.h"
#include "NQBudgetDetailOfCategoryUIModel.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace nm {

class Label;
class NMFlowDetailImageView;

class NQBudgetCategoryDetailCell : public QWidget {
    Q_OBJECT
public:
    explicit NQBudgetCategoryDetailCell(QWidget *parent = nullptr);

    void setRecord(const NMBudgetRecord &record, const NQBudgetImageInfo &image);
    Label *nameLabel() const { return nameLabel_; }
    Label *moneyLabel() const { return moneyLabel_; }
    Label *markLabel() const { return markLabel_; }
    Label *timeLabel() const { return timeLabel_; }
    QRect thumbRect() const { return thumbRect_; }
    NMFlowDetailImageView *thumbImageView() const { return thumbImageView_; }
    // The full photo; unset on rows without a record (the thumbnail then opens nothing).
    std::function<QImage()> getLargeImageBlock;
    // Opens the browser on the row's photo.
    void tapThumbImageAction();
    // The browser last opened from this row, while it is open.
    NMPhotoBrowser *photoBrowser() const { return photoBrowser_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void layoutViews();
    void presentFullImageView();

    Label *nameLabel_;
    Label *moneyLabel_;
    Label *markLabel_;
    Label *timeLabel_;
    NMFlowDetailImageView *thumbImageView_;
    NQBudgetImageInfo image_;
    QString number_; // the amount shown, kept to colour it again on a theme change
    QRect thumbRect_;
    NMBudgetRecord record_;
    QPointer<NMPhotoBrowser> photoBrowser_;
};

} // namespace nm
