#pragma once
// A category row of the budget main screen (105 high): a rounded card with the category icon
// and name and either the budget amount, a bar and what is left or overspent, or "not set"
// with the amount spent. The card's left part up to 13 points past the amount opens the amount
// keypad (priceSetButtonActionHandler); the rest of the row opens the detail
// (expandButtonActionHandler). A press shrinks the row to 0.9.

#include "NQBudgetCategoryDisplayModel.h"

#include <QWidget>
#include <functional>

namespace nm {

class Label;
class NMProgressBar;
class NQCategoryIconView;

class NQBudgetCategoryCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 105;
    explicit NQBudgetCategoryCell(QWidget *parent = nullptr);

    void setDisplayModel(NQBudgetCategoryDisplayModel *model);
    NQBudgetCategoryDisplayModel *displayModel() const { return model_; }

    std::function<void()> expandButtonActionHandler;
    std::function<void()> priceSetButtonActionHandler;

    // The keypad's input target: the amount label; "not set" turns to "0" while typing; cancel
    // restores the look of the model.
    Label *numberKeyboardInputBindedLabel() const { return primaryLabel_; }
    void numberKeyboardInputState();
    void clearNumberKeyboardInput();

    QRect cardRect() const; // the card in the row
    QRect settingAreaRect() const;
    NQCategoryIconView *iconView() const { return iconView_; }
    Label *nameLabel() const { return nameLabel_; }
    Label *primaryLabel() const { return primaryLabel_; }
    Label *percentLabel() const { return percentLabel_; }
    NMProgressBar *progressBar() const { return progressBar_; }
    QRect expandRect() const;
    double pressScale() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void settedStatus();
    void unsettedStatus();
    void layoutLabels();
    void animateScale(double to);

    NQBudgetCategoryDisplayModel *model_ = nullptr;
    NQCategoryIconView *iconView_;
    Label *nameLabel_;
    Label *primaryLabel_;
    Label *percentLabel_;
    NMProgressBar *progressBar_;
    bool setLook_ = false;
    bool pressed_ = false;
    bool pressInSetting_ = false;
};

} // namespace nm
