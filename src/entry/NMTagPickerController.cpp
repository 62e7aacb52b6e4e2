/*
 * Shows one category's tags as swipeable rows in a popup sheet, with an add bar below them and a
 * sort button that toggles reorder mode. tagList_ holds the titles. Each change is stored as the
 * category's comma-joined subCategoryString, and reloadRows then rebuilds every cell from the
 * list, so an index in cells_ is the same row in tagList_. Adds, moves and the list part of a
 * delete are written at once; a rename, and the flagging of a deleted tag's records, run on the
 * background worker behind a loading toast. renaming_ blocks every other edit until the rename's
 * result arrives. Picks, renames and deletions are announced through NotificationCenter.
 */
#include "NMTagPickerController.h"

#include "ColorExtensions.h"
#include "Database.h"
#include "DeviceProfile.h"
#include "FeedbackExtensions.h"
#include "Glossmer.h"
#include "NMActionButton.h"
#include "NMAddTagBar.h"
#include "NMBackgroundWorker.h"
#include "NMCategoryHelper.h"
#include "NMDatabase.h"
#include "NMEditTagView.h"
#include "NMIconImages.h"
#include "NMPopupRightBarItem.h"
#include "NMSingleRecordModel.h"
#include "NMTagCell.h"
#include "NMToast.h"
#include "NMUsefulUtil.h"
#include "NotificationCenter.h"
#include "PanGestureRecognizer.h"
#include "PickerSetters.h"
#include "PopupController.h"
#include "StringExtensions.h"
#include "ThemeManager.h"
#include "ViewShaker.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace nm;

namespace {

// The empty state: a small face above nothing, in the dim text colour.
class EmptyFaceView : public QWidget {
public:
    explicit EmptyFaceView(QWidget *parent) : QWidget(parent)
    {
        // The face only draws; mouse events go to whatever lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        dk_followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = dk_dimTextColor().current();
        c.setAlphaF(0.6);
        p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
        // The face is inset 12 points. At the 100-point size set in viewDidLoad, the circle is 76
        // points across. The eyes are 3-point dots about 13 points either side of centre. The
        // mouth is a line about 27 points wide.
        const QRectF r = QRectF(rect()).adjusted(12, 12, -12, -12);
        p.drawEllipse(r);
        p.setBrush(c);
        p.drawEllipse(QPointF(r.center().x() - r.width() * 0.17, r.center().y() - r.height() * 0.1), 3, 3);
        p.drawEllipse(QPointF(r.center().x() + r.width() * 0.17, r.center().y() - r.height() * 0.1), 3, 3);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(r.center().x() - r.width() * 0.18, r.center().y() + r.height() * 0.2),
                   QPointF(r.center().x() + r.width() * 0.18, r.center().y() + r.height() * 0.2));
    }
};

// Backs the action buttons: black at alpha 191 for the Night theme, white otherwise. It is read
// once, when reloadRows makes the buttons.
QColor actionBackground()
{
    return ThemeManager::sharedInstance().themeVersion() == ThemeVersion::Night ? QColor(0, 0, 0, 191) : QColor(Qt::white);
}

// Keys beginning with "nm_tag_" count as built in; their rows never get swipe actions.
bool isBuiltInTag(const QString &tag) { return tag.startsWith(QLatin1String("nm_tag_")); }

} // namespace

// The passed category is replaced by its stored copy when the database has one under the same
// primaryID, so the rows start from the stored subcategories. The sheet takes 97% of the window's
// width and 78% of its height.
NMTagPickerController::NMTagPickerController(const NMCategoryModel &belongToCategory, QObject *parent)
    : ViewController(parent), category_(belongToCategory)
{
    if (auto *db = db::Database::defaultDatabase())
        if (auto stored = db->object<NMCategoryModel>(category_.primaryID))
            category_ = *stored;
    tagList_ = category_.getSubCategories();
    setTitle(nm_tagWithTagKey(category_.title));
    const QSize screen = DeviceProfile::current().windowSize();
    PopupController::setContentSizeInPopup(this, QSizeF(screen.width() * 0.97, screen.height() * 0.78));
}

NMTagPickerController::~NMTagPickerController() { NotificationCenter::defaultCenter().removeObservers(this); }

void NMTagPickerController::viewDidLoad()
{
    QWidget *v = view();
    dk_setBackgroundColorPicker(v, dk_popupBackgroundColor());
    scrollArea_ = new QScrollArea(v);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows view keeps its own size; layoutRows sets it to rows × kRowHeight, which gives the
    // scroll range.
    scrollArea_->setWidgetResizable(false);
    scrollArea_->viewport()->setAutoFillBackground(false);
    scrollArea_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    rowsView_ = new QWidget;
    // Opaque: a row dragged away leaves the sheet's colour behind it, not a hole.
    dk_setBackgroundColorPicker(rowsView_, dk_popupBackgroundColor());
    rowsView_->installEventFilter(this);
    scrollArea_->setWidget(rowsView_);
    // Any scroll closes every row whose right buttons are open.
    connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        for (NMTagCell *c : cells_)
            if (c->rightButtonsRevealed())
                c->resetContainerView();
    });

    addTagBar_ = new NMAddTagBar(v);
    addTagBar_->inputDoneHandlerSet([this](const QString &text) { addTag(text); });

    emptyFace_ = new EmptyFaceView(v);
    emptyFace_->resize(100, 100);
    emptyFace_->hide();

    // The view's resize events reach eventFilter, which lays the rows out again or rebuilds them.
    v->installEventFilter(this);
    reloadRows();
    showSortItemIfNeed();
}

void NMTagPickerController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    showSortItemIfNeed();
    showEmptyViewIfNeed();
}

NMEditTagView *NMTagPickerController::editTagView()
{
    // Made on first use, 150 points tall and as wide as the view. Its done handler renames the row
    // that editingWithCell stored in lastestSelectedRow_.
    if (!editTagView_)
        editTagView_ = new NMEditTagView(QRect(0, 0, view()->width(), 150), view(),
                                         [this](const QString &text) { renameTag(lastestSelectedRow_, text); });
    return editTagView_;
}

// ---- Rows

void NMTagPickerController::reloadRows()
{
    if (!rowsView_)
        return;
    // deleteLater puts off destruction until the event loop, so a cell whose own handler led here
    // is not destroyed mid-call.
    for (NMTagCell *c : cells_)
        c->hide(), c->deleteLater();
    cells_.clear();
    rowsView_->resize(view()->width(), int(tagList_.size()) * kRowHeight);
    for (int row = 0; row < tagList_.size(); ++row) {
        auto *cell = new NMTagCell(rowsView_);
        cell->setGeometry(0, row * kRowHeight, view()->width(), kRowHeight);
        // Button handlers hold a QPointer, so a button used after the controller is gone does
        // nothing.
        QPointer<NMTagPickerController> self(this);
        auto *del = NMActionButton::actionButtonWithImageName(
            QStringLiteral("icon_tag_delete"), QColor(240, 65, 44), actionBackground(),
            [self](NMActionButton *, NMSwipeCell *c) {
                if (!self)
                    return;
                c->completePinToTopViewAnimation();
                self->rightMostButtonSwipeCompleted(c);
            });
        del->setShouldConfirm(true);
        auto *edit = NMActionButton::actionButtonWithImageName(
            QStringLiteral("icon_tag_edit"), QColor(22, 91, 136), actionBackground(),
            [self](NMActionButton *, NMSwipeCell *c) {
                if (!self)
                    return;
                self->editingWithCell(static_cast<NMTagCell *>(c));
                c->resetContainerView();
            });
        // Delete comes first in the list, then edit, each 60 points wide; delete asks for
        // confirmation before its handler runs.
        cell->addActionButtons({del, edit}, 60, 0);
        cell->setDelegate(this);
        cell->configureCellWithTitle(tagList_[row]);
        // Swipe is off for built-in tags and while reordering.
        cell->enableSwipe(!isBuiltInTag(tagList_[row]) && !reordering_);
        cell->setReordering(reordering_);
        // The row is looked up at tap time; a cell no longer in cells_ is ignored.
        connect(cell, &NMTagCell::tapped, this, [this](NMTagCell *c) {
            const auto it = std::find(cells_.begin(), cells_.end(), c);
            if (it != cells_.end())
                selectTagAt(int(it - cells_.begin()));
        });
        cell->show();
        cells_.push_back(cell);
    }
    layoutRows();
}

void NMTagPickerController::layoutRows()
{
    if (!scrollArea_)
        return;
    QWidget *v = view();
    // The bottom band is 44 points plus the safe-area inset, so an inset of 34 gives 78. The
    // scroll area takes the rest of the height, and the add bar fills the band.
    const int bottom = 44 + NMUsefulUtil::nm_safeAreaInsets().bottom();
    scrollArea_->setGeometry(0, 0, v->width(), std::max(0, v->height() - bottom));
    rowsView_->resize(v->width(), int(cells_.size()) * kRowHeight);
    for (size_t i = 0; i < cells_.size(); ++i)
        cells_[i]->setGeometry(0, int(i) * kRowHeight, v->width(), kRowHeight);
    addTagBar_->setGeometry(0, v->height() - bottom, v->width(), bottom);
    addTagBar_->setBottomInset(NMUsefulUtil::nm_safeAreaInsets().bottom());
    // The 100-point face is centred in the area above the band.
    emptyFace_->move((v->width() - 100) / 2, (v->height() - bottom - 100) / 2);
}

void NMTagPickerController::showSortItemIfNeed()
{
    // With no tags there is nothing to sort, so the button is hidden.
    if (tagList_.isEmpty()) {
        if (sortButton_)
            sortButton_->hide();
        return;
    }
    // The button is made once. Its icon follows the theme: white at night, dark grey otherwise.
    if (!sortButton_) {
        auto *b = new QToolButton(view());
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setIconSize(QSize(22, 22));
        b->resize(34, 34);
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        ThemeManager::sharedInstance().bind(b, QStringLiteral("icon"), [b](ThemeVersion v) {
            const QColor c = v == ThemeVersion::Night ? QColor(Qt::white) : QColor(33, 33, 33);
            b->setIcon(QIcon(NMIconImages::image(QStringLiteral("icon_sort"), QSizeF(22, 22), c)));
        });
        connect(b, &QToolButton::clicked, this, &NMTagPickerController::organize);
        sortButton_ = b;
    }
    NMPopupRightBarItem::attach(this, sortButton_);
}

void NMTagPickerController::showEmptyViewIfNeed()
{
    if (!emptyFace_)
        return;
    // raise keeps the face above the scroll area when it is shown.
    emptyFace_->setVisible(tagList_.isEmpty());
    emptyFace_->raise();
}

bool NMTagPickerController::eventFilter(QObject *watched, QEvent *event)
{
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize) {
        // Swipe rows lay out their content once, for their first width: make them again.
        if (!cells_.empty() && cells_.front()->width() != view()->width())
            reloadRows();
        else
            layoutRows();
    }
    const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
                       || event->type() == QEvent::MouseButtonRelease;
    // While reordering, all three mouse events on the rows view are consumed here.
    if (watched == rowsView_ && reordering_ && mouse) {
        // Reorder mode: a row is dragged to its new place.
        auto *m = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The row comes from the press position in rows-view coordinates, so scrolling is
            // included: y = 100 gives row 2.
            dragRow_ = int(m->position().y()) / kRowHeight;
            dragStartY_ = m->position().y();
            if (dragRow_ >= 0 && dragRow_ < int(cells_.size()))
                cells_[size_t(dragRow_)]->raise();
            return true;
        case QEvent::MouseMove:
            if (dragRow_ >= 0 && dragRow_ < int(cells_.size())) {
                // The dragged row keeps its offset from the press point, and was raised on press
                // so it stays above the rows it crosses.
                cells_[size_t(dragRow_)]->move(0, int(dragRow_ * kRowHeight + m->position().y() - dragStartY_));
                // The other rows make room at the place the row would drop.
                const int to = std::clamp(int(m->position().y()) / kRowHeight, 0, int(cells_.size()) - 1);
                // Dragging row 1 to row 3 moves rows 2 and 3 up to places 1 and 2, leaving place 3
                // free; dragging upward shifts the rows in between down instead.
                for (int i = 0; i < int(cells_.size()); ++i) {
                    if (i == dragRow_)
                        continue;
                    int place = i;
                    if (dragRow_ < to && i > dragRow_ && i <= to)
                        place = i - 1;
                    else if (to < dragRow_ && i >= to && i < dragRow_)
                        place = i + 1;
                    cells_[size_t(i)]->move(0, place * kRowHeight);
                }
            }
            return true;
        case QEvent::MouseButtonRelease: {
            const int from = dragRow_;
            dragRow_ = -1;
            if (from < 0 || from >= int(cells_.size()))
                return true;
            // A release below the last row clamps to it. Dropping on the start row only puts the
            // rows back in their places.
            const int to = std::clamp(int(m->position().y()) / kRowHeight, 0, int(cells_.size()) - 1);
            if (to != from)
                moveTag(from, to);
            else
                layoutRows();
            return true;
        }
        default:
            break;
        }
    }
    return ViewController::eventFilter(watched, event);
}

// ---- Storage

bool NMTagPickerController::updateCategorySubTags()
{
    // Starts from the stored copy, or from category_ when none exists, and replaces only
    // subCategoryString. category_ takes the written copy only on success. Returns false when
    // there is no database.
    db::Database *db = db::Database::defaultDatabase();
    if (!db)
        return false;
    NMCategoryModel stored = db->object<NMCategoryModel>(category_.primaryID).value_or(category_);
    stored.subCategoryString = tagList_.join(QLatin1Char(','));
    const bool ok = db->write([&] { db->addOrUpdate(stored); });
    if (ok)
        category_ = stored;
    return ok;
}

// An empty result means the text is acceptable. Matches are case-insensitive against the
// category's own title and every other row. exceptRow lets a rename change only case, for example
// "food" to "Food". sameRow reports the clashing row, or -1.
QString NMTagPickerController::refusalFor(const QString &text, int exceptRow, int *sameRow) const
{
    if (sameRow)
        *sameRow = -1;
    if (text.compare(category_.title, Qt::CaseInsensitive) == 0)
        return QStringLiteral("same_category");
    for (int i = 0; i < tagList_.size(); ++i) {
        if (i != exceptRow && text.compare(tagList_[i], Qt::CaseInsensitive) == 0) {
            if (sameRow)
                *sameRow = i;
            return QStringLiteral("same_category");
        }
    }
    if (!NMCategoryHelper::isValidTagTitle(text))
        return QStringLiteral("input_category_error");
    return {};
}

bool NMTagPickerController::addTag(const QString &input)
{
    // The list changes once a rename under way is stored.
    if (renaming_)
        return false;
    const QString text = nm_trimWhitespaceAndNewline(input);
    if (text.isEmpty()) {
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("input_category_error")));
        return false;
    }
    int same = -1;
    const QString refusal = refusalFor(text, -1, &same);
    if (!refusal.isEmpty()) {
        NMToast::toastErrorInfo(NMLocalizedString(refusal));
        // The clashing row is scrolled toward mid-height and shaken, so the user sees the existing
        // tag.
        if (same >= 0 && same < int(cells_.size())) {
            scrollArea_->ensureVisible(0, same * kRowHeight + kRowHeight / 2, 0, scrollArea_->height() / 2);
            ViewShaker(cells_[size_t(same)]).shake(1.25);
        }
        return false;
    }
    // Appended before storing; when the write fails the tag is removed again, so the list keeps
    // matching storage.
    tagList_.append(text);
    if (!updateCategorySubTags()) {
        tagList_.removeLast();
        NMToast::toastErrorInfo(NMDatabase::saveFailedText(QStringLiteral("save_record_failed")));
        return false;
    }
    reloadRows();
    showEmptyViewIfNeed();
    showSortItemIfNeed();
    // Scrolls to the bottom, where the new row was placed.
    scrollArea_->verticalScrollBar()->setValue(scrollArea_->verticalScrollBar()->maximum());
    return true;
}

void NMTagPickerController::editingWithCell(NMTagCell *cell)
{
    const auto it = std::find(cells_.begin(), cells_.end(), cell);
    if (it == cells_.end())
        return;
    // Remembered for the edit view's done handler, which renames this row.
    lastestSelectedRow_ = int(it - cells_.begin());
    editTagView()->showWithText(cell->titleLabel()->text());
}

bool NMTagPickerController::renameTag(int row, const QString &input)
{
    const QString text = nm_trimWhitespaceAndNewline(input);
    // An empty title, a row out of range, or a rename already under way is refused without a
    // message; so is an unchanged title.
    if (renaming_ || text.isEmpty() || row < 0 || row >= tagList_.size())
        return false;
    const QString old = tagList_[row];
    if (old == text)
        return false;
    const QString refusal = refusalFor(text, row, nullptr);
    if (!refusal.isEmpty()) {
        NMToast::toastErrorInfo(NMLocalizedString(refusal));
        return false;
    }
    // The category's list and the records carrying the tag change in one transaction on the
    // background worker, behind whatever runs there first; the loading look shows meanwhile.
    renaming_ = true;
    NMToast::showLoading();
    // The worker gets copies rather than the controller. stored is shared so the copy it writes
    // can reach the completion.
    QStringList renamed = tagList_;
    renamed[row] = text;
    const NMCategoryModel category = category_;
    auto stored = std::make_shared<NMCategoryModel>(category_);
    QPointer<NMTagPickerController> self(this);
    NMBackgroundWorker::sharedInstance().async(
        [old, text, renamed, category, stored] {
            db::Database *db = db::Database::defaultDatabase();
            if (!db)
                return false;
            *stored = db->object<NMCategoryModel>(category.primaryID).value_or(category);
            stored->subCategoryString = renamed.join(QLatin1Char(','));
            // Only undeleted records of this category that carry the old title are retitled.
            auto records = db->query<NMSingleRecordModel>(
                                 QStringLiteral("categoryTitle == %@ AND deleted == false AND categoryModel.primaryID == %@"), old,
                                 category.primaryID)
                               .all();
            // The first failed update cancels the write and stops, so the category and the records
            // are never half-changed. The write's result becomes ok.
            return db->write([&] {
                if (!db->addOrUpdate(*stored)) {
                    db->cancelWrite();
                    return;
                }
                for (auto &r : records) {
                    r.categoryTitle = text;
                    if (!db->addOrUpdate(r)) {
                        db->cancelWrite();
                        return;
                    }
                }
            });
        },
        [self, old, text, renamed, title = category.title, stored](bool ok) {
            // Cleared before the result is checked, so a failed rename also unblocks editing.
            if (self)
                self->renaming_ = false;
            // When endLoadingOfWrite returns false the list, the row and the notifications stay
            // untouched.
            if (!NMToast::endLoadingOfWrite(ok))
                return;
            if (self) {
                self->category_ = *stored;
                self->tagList_ = renamed;
                // The row is found again by its new title in the renamed list.
                const int row = int(renamed.indexOf(text));
                if (row >= 0 && row < int(self->cells_.size()))
                    self->cells_[size_t(row)]->configureCellWithTitle(text);
                if (self->didUpdateSubTag)
                    self->didUpdateSubTag(old, text);
            }
            // Posted even when the controller is gone, since it uses only captured values.
            NotificationCenter::defaultCenter().post(QString::fromLatin1(kTagTitleNameDidChangeNotification),
                                                     QVariantMap{{QStringLiteral("new"), text},
                                                                 {QStringLiteral("old"), old},
                                                                 {QStringLiteral("tag"), title}});
        });
    return true;
}

// Reached from the delete button, which is the right-most one.
void NMTagPickerController::rightMostButtonSwipeCompleted(NMSwipeCell *cell)
{
    const auto it = std::find(cells_.begin(), cells_.end(), cell);
    if (it != cells_.end())
        deleteTagAt(int(it - cells_.begin()));
}

void NMTagPickerController::deleteTagAt(int row)
{
    if (renaming_ || row < 0 || row >= tagList_.size())
        return;
    // The tag leaves the list before storing. A failed write puts it back at the same row. The
    // row's buttons close either way.
    const QString tag = tagList_.takeAt(row);
    if (row < int(cells_.size()))
        cells_[size_t(row)]->resetContainerView();
    if (!updateCategorySubTags()) {
        tagList_.insert(row, tag);
        NMToast::toastErrorInfo(NMDatabase::saveFailedText(QStringLiteral("save_record_failed")));
        return;
    }
    // Posted as soon as the list is stored, before any record is flagged.
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kNMDidDeleteACategorySubTagAlwaysCallCompletionNotification),
        QVariantMap{{QStringLiteral("tagKeyId"), category_.primaryID}, {QStringLiteral("tagKey"), tag}});
    NMToast::showLoading();
    const QString categoryID = category_.primaryID;
    QPointer<NMTagPickerController> self(this);
    // The records carrying the tag are flagged on the background worker, behind whatever runs
    // there first; the loading look shows meanwhile.
    auto removed = std::make_shared<bool>(false);
    NMBackgroundWorker::sharedInstance().async(
        [tag, categoryID, removed] {
            db::Database *db = db::Database::defaultDatabase();
            if (!db)
                return false;
            // Only undeleted records of the "DEFAULT" account in this category that carry the tag
            // are flagged.
            auto records = db->query<NMSingleRecordModel>(
                                 QStringLiteral("accountName == %@  AND deleted == false AND categoryModel.primaryID == %@ AND categoryTitle == %@"),
                                 QStringLiteral("DEFAULT"), categoryID, tag)
                               .all();
            // With nothing to flag, this counts as success without a write; removed stays false,
            // so the completion notification is skipped.
            if (records.empty())
                return true;
            *removed = db->write([&] {
                for (auto &r : records) {
                    r.deleted = true;
                    db->addOrUpdate(r);
                }
            });
            return *removed;
        },
        [self, removed](bool ok) {
            // The rows are rebuilt only here, after the worker finishes.
            NMToast::endLoadingOfWrite(ok);
            if (*removed)
                NotificationCenter::defaultCenter().post(QString::fromLatin1(kNMDidDeleteACategorySubTagCompletionNotification));
            if (self) {
                self->reloadRows();
                self->showEmptyViewIfNeed();
            }
        });
}

void NMTagPickerController::swipingLeftForCell(NMSwipeCell *cell)
{
    // Keeps at most one row open: a row starting a left swipe closes the others.
    for (NMTagCell *c : cells_)
        if (c != cell && c->rightButtonsRevealed())
            c->resetContainerView();
}

void NMTagPickerController::moveTag(int from, int to)
{
    // Out-of-range rows, equal rows and a rename under way are ignored.
    if (renaming_ || from == to || from < 0 || to < 0 || from >= tagList_.size() || to >= tagList_.size())
        return;
    // Moves one entry: on [a, b, c], move(0, 2) gives [b, c, a].
    tagList_.move(from, to);
    updateCategorySubTags();
    reloadRows();
}

void NMTagPickerController::selectTagAt(int row)
{
    // A peek feedback is given, the tag title is posted, focus is cleared, and the sheet closes.
    nm_peekFeedback();
    if (row >= 0 && row < tagList_.size())
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kTagPickerDidSelectNotification), tagList_[row]);
    if (QWidget *f = view()->focusWidget())
        f->clearFocus();
    dismissPopup();
}

void NMTagPickerController::organize()
{
    // With no tags, reorder mode is never entered.
    if (tagList_.isEmpty())
        return;
    reordering_ = !reordering_;
    // The popup's pan is off while reordering, so a vertical drag moves a row instead of the
    // sheet.
    if (PopupController *popup = PopupController::popupControllerOf(this))
        if (popup->panGestureRecognizer())
            popup->panGestureRecognizer()->setEnabled(!reordering_);
    for (size_t i = 0; i < cells_.size(); ++i) {
        // Every row closes its buttons, and swipe comes back only for tags that are not built in.
        cells_[i]->resetContainerView();
        cells_[i]->enableSwipe(!reordering_ && !isBuiltInTag(tagList_[int(i)]));
        cells_[i]->setReordering(reordering_);
    }
}

void NMTagPickerController::dismissPopup()
{
    if (PopupController *popup = PopupController::popupControllerOf(this))
        popup->dismiss();
}

bool NMTagPickerController::escapePressed()
{
    // Escape closes the sheet and reports the key as handled.
    dismissPopup();
    return true;
}
