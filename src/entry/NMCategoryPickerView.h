#pragma once
// The paged category grid of the entry drawer: itemsPerRow() rows of itemsPerColumn() cells
// a page, the categories of one direction in the user's order, the last page padded with
// placeholder cells, page dots along the bottom. A wheel turn or a horizontal drag (also one
// that starts on a cell) pages.

#include "NMCategoryCell.h"
#include "NMCategoryModel.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class NMCategoryPickerView : public QWidget {
    Q_OBJECT
public:
    explicit NMCategoryPickerView(QWidget *parent = nullptr);
    ~NMCategoryPickerView() override;

    virtual int itemsPerRow() const { return 2; }    // rows a page
    virtual int itemsPerColumn() const { return 4; } // cells across
    virtual int rowSpacing() const { return 8; }      // points between the rows
    int itemsPerPage() const { return itemsPerRow() * itemsPerColumn(); }

    // The direction the grid shows; none before the first setIsIncome().
    std::optional<bool> isIncome() const { return isIncome_; }
    // Switches to the direction's list (only when it differs from the grid's): first page,
    // the given category selected, else the first of the list.
    void setIsIncome(bool income, const std::optional<NMCategoryModel> &selected = std::nullopt);
    // Selects the category (matched by primaryID, else by title) and shows its page.
    void setSelectedCategory(const NMCategoryModel &category);
    const std::optional<NMCategoryModel> &selectedCategory() const { return selected_; }
    QString iconName() const { return selected_ ? selected_->iconName : QString(); }
    // Reads the direction's list again, keeping the selection when it is still listed.
    void reload();

    const std::vector<NMCategoryModel> &categories() const { return categories_; }
    int pageCount() const;
    int currentPage() const { return page_; }
    void setCurrentPage(int page);
    // The cell showing slot i of the current page (0 .. itemsPerPage()-1).
    NMCategoryCell *cellAt(int slot) const;
    QRect cellFrame(int slot) const;

    // Called after the user picked a category, and when a cloud change moved the selection.
    std::function<void(const NMCategoryModel &category)> didSelectCategoryHandler;

protected:
    // Makes the page's cells again (for a page size other than the base's).
    void rebuildCells();
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void wheelEvent(QWheelEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Cloud changes while shown: a removed category leaves the list (the first becomes selected,
    // with an error toast, when it was the selected one), an updated one is read again, the end
    // of the first download rebuilds the list. A changed selection is reported.
    void didRemoveCategory(const QString &primaryID);
    void didUpdateCategory(const QString &primaryID);
    void firstSyncDidEnd();
    void notifySelection();
    // Ends a drag at globalPos: pages when it moved far enough; true when it was a drag.
    bool endFlick(const QPointF &globalPos);
    bool flicking_ = false;
    void ensureCells();
    void refreshCells();
    int indexOfCategory(const NMCategoryModel &category) const;
    void tapSlot(int slot);

    std::optional<bool> isIncome_;
    std::vector<NMCategoryModel> categories_;
    std::optional<NMCategoryModel> selected_;
    std::vector<NMCategoryCell *> cells_;
    int page_ = 0;
    QPointF pressPos_;
    double wheelAccum_ = 0;
};
