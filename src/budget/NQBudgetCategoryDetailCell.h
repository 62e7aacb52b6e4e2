#pragma once
// One expense record in a category's budget detail: title and amount, the remark, the photo
// thumbnail when there is one, and the date. A tap on the thumbnail asks for the full photo
// through getLargeImageBlock; nothing shows it yet, so the tap does nothing.

#include "NQBudgetDetailOfCategoryUIModel.h"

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
    std::function<QImage()> getLargeImageBlock;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void layoutViews();

    Label *nameLabel_;
    Label *moneyLabel_;
    Label *markLabel_;
    Label *timeLabel_;
    NMFlowDetailImageView *thumbImageView_;
    NQBudgetImageInfo image_;
    QString number_; // the amount shown, kept to colour it again on a theme change
    QRect thumbRect_;
};

} // namespace nm
