#pragma once
// The tag picker shown in a bottom sheet over the entry screen: the tags of one category, one
// row each. A tap chooses a tag (posts kTagPickerDidSelectNotification with its text and
// closes); the bar at the bottom adds one; a row swiped open offers rename and delete; the
// sort item switches to reorder mode, where rows are dragged to a new place. Every change
// stores the whole list in the category's subCategoryString at once. A rename rewrites the
// categoryTitle of the category's live records carrying the tag (with the list, in one
// transaction), a delete soft-deletes them; both run on the background worker and end with the
// notifications below (main thread, the dictionaries as the notification's object).

#include "NMCategoryModel.h"
#include "NMSwipeCellDelegate.h"
#include "ViewController.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

class NMAddTagBar;
class NMEditTagView;
class NMTagCell;
class QAbstractButton;
class QScrollArea;

inline constexpr const char *kTagPickerDidSelectNotification = "kTagPickerDidSelectNotification";
// {"tagKeyId": category primaryID, "tagKey": tag}, right after the list was stored.
inline constexpr const char *kNMDidDeleteACategorySubTagAlwaysCallCompletionNotification =
    "kNMDidDeleteACategorySubTagAlwaysCallCompletionNotification";
// After records of a deleted tag were soft-deleted (only when there were any).
inline constexpr const char *kNMDidDeleteACategorySubTagCompletionNotification =
    "kNMDidDeleteACategorySubTagCompletionNotification";
// {"new": new text, "old": old text, "tag": category title} after a rename.
inline constexpr const char *kTagTitleNameDidChangeNotification = "kTagTitleNameDidChangeNotification";

class NMTagPickerController : public nm::ViewController, public nm::NMSwipeCellDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 54;

    explicit NMTagPickerController(const NMCategoryModel &belongToCategory, QObject *parent = nullptr);
    ~NMTagPickerController() override;

    const NMCategoryModel &belongToCategory() const { return category_; }
    const QStringList &tagList() const { return tagList_; }

    // Called after a rename with (old text, new text), before its notification is delivered.
    std::function<void(const QString &oldTitle, const QString &newTitle)> didUpdateSubTag;

    NMAddTagBar *addTagBar() const { return addTagBar_; }
    NMEditTagView *editTagView();
    QAbstractButton *sortButton() const { return sortButton_; }
    QWidget *emptyFaceView() const { return emptyFace_; }
    const std::vector<NMTagCell *> &cells() const { return cells_; }
    bool isReordering() const { return reordering_; }

    // The add bar's handler: refuses a text equal (ignoring case) to the category's title or a
    // tag ("same_category", the tag's row shakes) or not a valid tag name
    // ("input_category_error"); else appends and stores it. True when added.
    bool addTag(const QString &text);
    // Opens the rename bar for the cell's tag.
    void editingWithCell(NMTagCell *cell);
    // Renames the tag at row to text with the same checks as adding: true when the rename was
    // handed to the background worker (the list follows once it is stored, with an error toast
    // when it could not be), false when refused. While a rename is under way the list takes
    // no other change (add, rename, delete, move do nothing).
    bool renameTag(int row, const QString &text);
    bool isRenaming() const { return renaming_; }
    // Deletes the tag of the cell (the swipe's confirmed delete).
    void rightMostButtonSwipeCompleted(nm::NMSwipeCell *cell) override;
    void deleteTagAt(int row);
    void swipingLeftForCell(nm::NMSwipeCell *cell) override;
    // Moves a tag and stores the order; rows outside the list or equal do nothing.
    void moveTag(int from, int to);
    // Chooses the tag at row: posts it and closes the sheet.
    void selectTagAt(int row);
    // Enters or leaves reorder mode (nothing when the list is empty).
    void organize();

    bool escapePressed() override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reloadRows();
    void layoutRows();
    void showSortItemIfNeed();
    void showEmptyViewIfNeed();
    bool updateCategorySubTags();
    // The reason a text may not become a tag (other than the row's own), empty when it may.
    QString refusalFor(const QString &text, int exceptRow, int *sameRow) const;
    void dismissPopup();

    NMCategoryModel category_;
    QStringList tagList_;
    QScrollArea *scrollArea_ = nullptr;
    QWidget *rowsView_ = nullptr;
    std::vector<NMTagCell *> cells_;
    NMAddTagBar *addTagBar_ = nullptr;
    NMEditTagView *editTagView_ = nullptr;
    QWidget *emptyFace_ = nullptr;
    QPointer<QAbstractButton> sortButton_;
    int lastestSelectedRow_ = -1;
    bool reordering_ = false;
    bool renaming_ = false;
    int dragRow_ = -1;
    qreal dragStartY_ = 0;
};
