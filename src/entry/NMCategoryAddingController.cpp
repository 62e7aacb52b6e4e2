/*
 * Drives the screen that creates a category, or edits one when editing_ is set. setupSubviews
 * builds the name field, direction segment, colour and icon rows and the Create button.
 * setupDefaultData must follow it: it picks the segment from presetWay_ and, when editing, locks
 * the segment, fills the fields through updateState, puts Save on the bar and either Delete or a
 * hint at the bottom, and hides Create. Create and Save both pass the name through
 * detectTitleIsValid first. Cloud notifications about the edited category either close the screen
 * or refill it. Callbacks that can outlive the screen hold QPointers.
 */
#include "NMCategoryAddingController.h"

#include "ColorExtensions.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMBaseNavigationController.h"
#include "NMCategoryAddingCell.h"
#include "NMCategoryColorPickerController.h"
#include "NMCategoryHelper.h"
#include "NMCategoryIconPickerController.h"
#include "NMDatabase.h"
#include "NMIconImages.h"
#include "NMInOutSegment.h"
#include "NMInputView.h"
#include "NMReverseChangeButton.h"
#include "NMToast.h"
#include "NMUsefulUtil.h"
#include "NotificationCenter.h"
#include "ObjectHandlerExtensions.h"
#include "PopupExtensions.h"
#include "ScreenExtensions.h"
#include "StringExtensions.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"
#include "ViewShaker.h"
#include "Database.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

using namespace nm;

namespace {
// A text button of the bar or the bottom: an optional template image before the title.
class TextButton : public QAbstractButton {
public:
    TextButton(const QString &icon, QWidget *parent) : QAbstractButton(parent), icon_(icon)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    QColor color;
    // Text width plus 24 for an icon (20 image, 4 gap) and 4 of padding, 30 high.
    QSize sizeHint() const override
    {
        const int w = QFontMetrics(font()).horizontalAdvance(text()) + (icon_.isEmpty() ? 0 : 24);
        return QSize(w + 4, 30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isDown() ? 0.5 : 1);
        p.setFont(font());
        p.setPen(color);
        int x = 0;
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
        const int total = textWidth + (icon_.isEmpty() ? 0 : 24);
        // Icon and text are centred as one group. Width 100, text 40 with an icon: total 64, x =
        // 18, and the text starts at 42.
        x = (width() - total) / 2;
        if (!icon_.isEmpty()) {
            p.drawPixmap(QPointF(x, (height() - 20) / 2.0), NMIconImages::image(icon_, QSizeF(20, 20), color));
            x += 24;
        }
        p.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString icon_;
};

// A bold 18 text button of the given colour, shown; action runs on a click while context lives.
TextButton *makeTextButton(QWidget *parent, const QString &icon, const QString &name, const QString &title,
                           const QColor &color, QObject *context, std::function<void()> action)
{
    auto *button = new TextButton(icon, parent);
    button->setObjectName(name);
    button->setText(title);
    button->setFont(nm_blodFontWithSize(18));
    button->color = color;
    button->show();
    QObject::connect(button, &QAbstractButton::clicked, context, std::move(action));
    return button;
}
} // namespace

NMCategoryAddingController::NMCategoryAddingController(QObject *parent) : NMBaseController(parent) {}

NMCategoryAddingController::~NMCategoryAddingController() { NotificationCenter::defaultCenter().removeObservers(this); }

// Index 0, or no segment yet, means cost; any other index means earn.
qint64 NMCategoryAddingController::way() const
{
    return segment_ && segment_->currentIndex() != 0 ? NMCategoryModel::kWayEarn : NMCategoryModel::kWayCost;
}

void NMCategoryAddingController::setupSubviews()
{
    QWidget *v = view();
    nm_setupBarScreen(this, NMLocalizedString(QStringLiteral("new_category")));
    nm_addBarButton(this, FlatGlyphButton::Back, false, [this] { pop(); });
    // The cell handlers are plain std::functions with no owning context, so they check this
    // pointer before use.
    QPointer<NMCategoryAddingController> self(this);

    nameInputView_ = new NMInputView(v);
    nameInputView_->setPaddingInsets(QMargins(15, 5, 15, 5));
    nameInputView_->textField()->setPlaceholderText(NMLocalizedString(QStringLiteral("new_category_name_placeholder")));

    segment_ = new NMInOutSegment(v);
    segment_->setObjectName(QStringLiteral("editorSegment"));
    connect(segment_, &NMInOutSegment::valueChanged, this, [self] {
        if (self)
            self->nameInputView_->textField()->clearFocus();
    });

    colorCell_ = new NMCategoryAddingCell(v);
    colorCell_->setObjectName(QStringLiteral("colorRow"));
    colorCell_->setTitle(NMLocalizedString(QStringLiteral("color")));
    colorCell_->setInfo(NMLocalizedString(QStringLiteral("category_appearance")));
    colorCell_->setType(NMCategoryAddingCell::Color);
    colorCell_->handler = [self] {
        if (self)
            self->openColorPicker();
    };

    iconCell_ = new NMCategoryAddingCell(v);
    iconCell_->setObjectName(QStringLiteral("iconRow"));
    iconCell_->setTitle(NMLocalizedString(QStringLiteral("icon")));
    iconCell_->setInfo(NMLocalizedString(QStringLiteral("category_icon")));
    iconCell_->setType(NMCategoryAddingCell::Icon);
    iconCell_->setIconName(QStringLiteral("general"));
    iconCell_->handler = [self] {
        if (self)
            self->openIconPicker();
    };

    createButton_ = nm_addWideButton(v, QStringLiteral("createButton"), NMLocalizedString(QStringLiteral("create")), this,
                                     [this] { createAction(); });
    nm_layoutOnResize(this, {v}, [this] { layoutViews(); });
}

// The rows are 54 high with 15 between them and start below the bar, at 64 at least: with top 64,
// the segment sits at 133, the colour row at 202 and the icon row at 271. Create, Delete and the
// hint all align to one bottom line, 15 above the safe area.
void NMCategoryAddingController::layoutViews()
{
    QWidget *v = view();
    const int w = v->width() - 30;
    QWidget *bar = nm_navBar(this);
    const int top = std::max(64, bar->geometry().bottom() + 1);
    nameInputView_->setGeometry(15, top, w, 54);
    segment_->setGeometry(15, top + 54 + 15, w, 54);
    colorCell_->setGeometry(15, top + 2 * (54 + 15), w, 54);
    iconCell_->setGeometry(15, top + 3 * (54 + 15), w, 54);
    const int bottom = v->height() - 15 - NMUsefulUtil::nm_safeAreaInsets().bottom();
    createButton_->setGeometry(15, bottom - 54, w, 54);
    if (deleteButton_) {
        const QSize s = deleteButton_->sizeHint();
        deleteButton_->setGeometry((v->width() - s.width()) / 2, bottom - s.height(), s.width(), s.height());
    }
    if (hintLabel_)
        hintLabel_->setGeometry(15, bottom - 20, w, 20);
    if (saveButton_) {
        const QSize s = saveButton_->sizeHint();
        QWidget *back = nullptr;
        // The loop keeps the last direct FlatGlyphButton child, and Save is centred vertically on
        // it. With no such child, Save is centred 22 above the bar's bottom.
        for (QWidget *c : bar->findChildren<FlatGlyphButton *>(QString(), Qt::FindDirectChildrenOnly))
            back = c;
        const int cy = back ? back->geometry().center().y() : bar->height() - 22;
        saveButton_->setGeometry(bar->width() - 15 - s.width(), cy - s.height() / 2, s.width(), s.height());
    }
    // Raising the bar keeps the row views from covering it.
    bar->raise();
}

void NMCategoryAddingController::setupDefaultData()
{
    // Any way other than cost selects the earn side. When editing, updateState then sets the index
    // again from the category's own way.
    segment_->setCurrentIndex(presetWay_ == NMCategoryModel::kWayCost ? 0 : 1);
    if (!editing_) {
        registerNotifications();
        return;
    }
    segment_->setEnabled(false);
    auto *seg = segment_;
    // The fixed segment shows at alpha 0.55.
    seg->setGraphicsEffect(nullptr);
    {
        auto *effect = new QGraphicsOpacityEffect(seg);
        effect->setOpacity(0.55);
        seg->setGraphicsEffect(effect);
    }
    updateState();

    saveButton_ = makeTextButton(nm_navBar(this), QString(), QStringLiteral("saveButton"),
                                 NMLocalizedString(QStringLiteral("save")), nm_mainGreenColor(), this,
                                 [this] { saveAction(); });
    // The button is placed from its bar's width, which the bar takes after the view's.
    nm_layoutOnResize(this, {nm_navBar(this)}, [this] { layoutViews(); });
    // Delete and the hint share the space at the bottom that the hidden Create button leaves.
    if (needDeleteButton_) {
        deleteButton_ = makeTextButton(view(), QStringLiteral("icon_tag_delete"), QStringLiteral("deleteButton"),
                                       NMLocalizedString(QStringLiteral("delete")), nm_deleteColor(), this,
                                       [this] { deleteAction(); });
    } else {
        hintLabel_ = new QLabel(NMLocalizedString(QStringLiteral("editing_category_less_ten")), view());
        hintLabel_->setObjectName(QStringLiteral("hintLabel"));
        hintLabel_->setAlignment(Qt::AlignCenter);
        hintLabel_->setFont(nm_normalFontWithSize(12));
        QPalette pal = hintLabel_->palette();
        pal.setColor(QPalette::WindowText, nm_dimTextColor());
        hintLabel_->setPalette(pal);
        hintLabel_->show();
    }
    createButton_->hide();
    registerNotifications();
    // Laid out at once because Save, Delete and the hint were created after the last resize.
    layoutViews();
}

// Does nothing while creating. The stored colour may start with '#', which is stripped so the cell
// holds bare hex like its default "F7514C". Runs on open and again on every cloud update, so it
// overwrites whatever the user has typed.
void NMCategoryAddingController::updateState()
{
    if (!editing_)
        return;
    const QString display = nm_tagWithTagKey(editing_->title);
    nm_setTitle(this, NMLocalizedString(QStringLiteral("editing_category")) + QStringLiteral(":") + display);
    nameInputView_->textField()->setText(display);
    QString hex = editing_->colorString;
    if (hex.startsWith(QLatin1Char('#')))
        hex = hex.mid(1);
    colorCell_->setHexString(hex);
    iconCell_->setIconName(editing_->iconName);
    segment_->setCurrentIndex(editing_->way == NMCategoryModel::kWayCost ? 0 : 1);
}

void NMCategoryAddingController::registerNotifications()
{
    QPointer<NMCategoryAddingController> self(this);
    // The removal notification carries a map with primaryID. Only the category being edited
    // triggers it, and a picker, the delete popup and then this screen are all closed.
    nm_addNotifications(this, QString::fromLatin1(kNMCloudDidRemoveACategoryNotification), [self](const Notification &n) {
        if (!self || !self->editing_)
            return;
        const QString id = n.object.toMap().value(QStringLiteral("primaryID")).toString();
        if (id.isEmpty() || id != self->editing_->primaryID)
            return;
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("data_edited_category_been_deleted")));
        // A picker is presented from the screen's navigation stack.
        ViewController *host = self->navigationController() ? static_cast<ViewController *>(self->navigationController())
                                                              : static_cast<ViewController *>(self.data());
        if (host->presentedViewController())
            host->dismissViewController(false);
        if (self->popupController_)
            self->popupController_->dismiss();
        self->pop();
    });
    // The update notification carries the id as a plain text. The category is read again from the
    // default database, and nothing happens when the database or the row is missing.
    nm_addNotifications(this, QString::fromLatin1(kNMCloudDidUpdateACategoryNotification), [self](const Notification &n) {
        if (!self || !self->editing_)
            return;
        const QString id = n.object.toString();
        if (id.isEmpty() || id != self->editing_->primaryID)
            return;
        db::Database *db = db::Database::defaultDatabase();
        std::optional<NMCategoryModel> fresh = db ? db->object<NMCategoryModel>(id) : std::nullopt;
        if (!fresh)
            return;
        self->editing_ = fresh;
        NMToast::toastInfo(NMLocalizedString(QStringLiteral("data_category_been_updated")));
        self->updateState();
    });
}

// lastCheck_ keeps the outcome. Empty and too-long names shake only the field, invalid ones also
// get the helper's toast, and a duplicate shakes the whole view. A value outside the enum counts
// as invalid.
bool NMCategoryAddingController::detectTitleIsValid()
{
    nameInputView_->validateInputText(); // writes the trimmed name back
    const QString name = nameInputView_->textField()->text();
    lastCheck_ = NMCategoryEditing::checkTitle(name, way(), editing_);
    switch (lastCheck_) {
    case NMCategoryEditing::TitleCheck::Valid:
        return true;
    case NMCategoryEditing::TitleCheck::Empty:
    case NMCategoryEditing::TitleCheck::TooLong:
        ViewShaker(nameInputView_).shake();
        return false;
    case NMCategoryEditing::TitleCheck::Invalid:
        ViewShaker(nameInputView_).shake();
        NMCategoryHelper::checkCategoryTitle(name); // its toast
        return false;
    case NMCategoryEditing::TitleCheck::Duplicate:
        ViewShaker(view()).shake();
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("category_already_exist")));
        return false;
    }
    return false;
}

// Creating is refused in edit mode. A failed create leaves the screen open with an error toast.
void NMCategoryAddingController::createAction()
{
    if (editing_ || !detectTitleIsValid())
        return;
    const auto made = NMCategoryEditing::createCategory(nameInputView_->textField()->text(), colorCell_->hexString(),
                                                        iconCell_->iconName(), way());
    if (!made) {
        NMToast::toastErrorInfo(NMDatabase::saveFailedText(QStringLiteral("save_record_failed")));
        return;
    }
    pop();
}

// saving_ is cleared in the callback whatever the outcome. When endLoadingOfWrite reports failure,
// no update is posted and the screen stays open.
void NMCategoryAddingController::saveAction()
{
    if (!editing_ || saving_ || !detectTitleIsValid())
        return;
    // The save waits behind whatever the background worker does first; the loading look
    // shows meanwhile and a second tap does nothing.
    saving_ = true;
    NMToast::showLoading();
    QPointer<NMCategoryAddingController> self(this);
    NMCategoryEditing::saveCategory(editing_->primaryID, nameInputView_->textField()->text(), colorCell_->hexString(),
                                    iconCell_->iconName(), way(), presetWay_, [self](bool ok) {
                                        if (self)
                                            self->saving_ = false;
                                        if (!NMToast::endLoadingOfWrite(ok))
                                            return;
                                        NotificationCenter::defaultCenter().post(
                                            QString::fromLatin1(kNMDidUpdateACategoryNotification));
                                        if (self)
                                            self->pop();
                                    });
}

// popupController_ allows one delete popup at a time and is cleared when that popup dismisses.
// Confirming the delete pops this screen.
void NMCategoryAddingController::deleteAction()
{
    if (!editing_ || popupController_)
        return;
    QPointer<NMCategoryAddingController> self(this);
    PopupController *popup = nm_popupCategoryDeleteController(this, QVariant::fromValue(*editing_), [self](const QVariant &) {
        if (self)
            self->pop();
    });
    popupController_ = popup;
    if (popup)
        connect(popup, &PopupController::didDismiss, this, [self] {
            if (self)
                self->popupController_ = nullptr;
        });
}

// The picker starts from the row's current colour. The chosen hex is written back only while the
// row still exists.
void NMCategoryAddingController::openColorPicker()
{
    nm_peekFeedback();
    auto *picker = new NMCategoryColorPickerController;
    picker->setCurrentSelectedHexString(colorCell_->hexString());
    QPointer<NMCategoryAddingCell> row(colorCell_);
    picker->willDismissHandler = [row](const QString &hex) {
        if (row)
            row->setHexString(hex);
    };
    nameInputView_->textField()->clearFocus();
    presentViewController(NMBaseNavigationController::navigationControllerWithRootController(picker, true), true);
}

void NMCategoryAddingController::openIconPicker()
{
    nm_peekFeedback();
    auto *picker = new NMCategoryIconPickerController;
    QPointer<NMCategoryAddingCell> row(iconCell_);
    picker->willDismissHandler = [row](const QString &name) {
        if (row)
            row->setIconName(name);
    };
    nameInputView_->textField()->clearFocus();
    presentViewController(NMBaseNavigationController::navigationControllerWithRootController(picker, true), true);
}

// Focus is cleared before the pop so the name field drops its editing state.
void NMCategoryAddingController::pop()
{
    if (nameInputView_)
        nameInputView_->textField()->clearFocus();
    nm_popAction(this);
}

void NMCategoryAddingController::viewWillDisappear(bool animated)
{
    NMBaseController::viewWillDisappear(animated);
    // isViewLoaded is checked before view() is touched.
    if (isViewLoaded())
        if (QWidget *f = view()->focusWidget())
            f->clearFocus();
}

bool NMCategoryAddingController::escapePressed()
{
    // Returning true reports the Escape key as handled after the pop.
    pop();
    return true;
}
