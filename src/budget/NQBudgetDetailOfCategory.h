#pragma once
// The whole view of a category's budget detail: over a blurred picture of the main screen, a
// list (header and record rows, an empty face when nothing was spent, one blank row before the
// data arrive) and the back button at the top right. A drag down (or right, when it starts more
// than 30 points from the left edge) at the top of the list shrinks it with growing corners;
// at 0.8 the screen pops, a shorter drag springs back in 0.2 s.

#include "NQBudgetCategoryCellsPositionInfo.h"
#include "NQBudgetDetailOfCategoryUIModel.h"

#include <QList>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;

namespace nm {

class NMEmptyFaceView;
class NQBudgetCategoryDetailCell;
class NQBudgetDetailOfCategoryInfoView;
class NQBudgetIconButton;

class NQBudgetDetailOfCategory : public QWidget {
    Q_OBJECT
public:
    explicit NQBudgetDetailOfCategory(QWidget *parent = nullptr);
    ~NQBudgetDetailOfCategory() override;

    void loadUIModel(const NQBudgetDetailOfCategoryUIModel &model);
    // The picture of the main screen behind the list (blurred here).
    void setBackdrop(const QPixmap &snapshot);
    QPixmap backdrop() const { return backdrop_; }
    // Where the opened row's parts were: the header starts there.
    void setElementsPosition(const NQBudgetCategoryCellsPositionInfo &position);
    void scrollToTop();

    std::function<void()> backAction;
    // Called once when a drag passes the threshold.
    std::function<void()> dragDismissAction;

    NQBudgetDetailOfCategoryInfoView *infoView() const { return infoView_; }
    QScrollArea *tableView() const { return tableView_; }
    NQBudgetIconButton *backButton() const { return backButton_; }
    const QList<NQBudgetCategoryDetailCell *> &cells() const { return cells_; }
    NMEmptyFaceView *emptyFaceView() const { return emptyFace_; }
    double scale() const { return scale_; }
    bool isDismissing() const { return isDismiss_; }
    const std::optional<NQBudgetDetailOfCategoryUIModel> &model() const { return model_; }

    // The drag (view coordinates).
    void dragBegan(const QPointF &at);
    void dragMoved(const QPointF &at);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutContent();
    void applyScale(double scale);
    void removeDragCover();
    // The pop begins: back to the row's look (header at the row places, no rows, the back
    // button where the row's expand mark is).
    void didReceiveStartToCellAnimationNotification();

    NQBudgetDetailOfCategoryInfoView *infoView_;
    QScrollArea *tableView_;
    QWidget *content_;
    QWidget *blankRow_;
    NQBudgetIconButton *backButton_;
    NMEmptyFaceView *emptyFace_ = nullptr;
    QWidget *emptyBox_ = nullptr;
    QList<NQBudgetCategoryDetailCell *> cells_;
    std::optional<NQBudgetDetailOfCategoryUIModel> model_;
    QPixmap backdrop_;
    QWidget *dragCover_ = nullptr;
    NQBudgetCategoryCellsPositionInfo position_;
    bool hasPosition_ = false;
    QPointF start_;
    bool dragging_ = false;
    bool isHorizontal_ = false;
    bool isDismiss_ = false;
    double scale_ = 0;
};

} // namespace nm
