/*
 * Registers and runs the popup that confirms deleting one category. The screen registry's factory
 * builds it from a QVariantMap, taking categoryModel and didDeleteCompleteHandler only when each
 * converts. setupUI stacks the icon, name, tip and button from the bottom up and binds the label
 * colours to the theme. deleteAction hands the write to NMCategoryEditing::deleteCategory, and on
 * success closes, calls the handler and posts the notification. With no category it closes at once
 * and calls the handler with an empty QVariant.
 */
#include "NMCategoryDeleteController.h"

#include "ColorExtensions.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMCategoryEditing.h"
#include "NMDatabase.h"
#include "NMIconImages.h"
#include "NMReverseChangeButton.h"
#include "NMScreenRegistry.h"
#include "NMToast.h"
#include "NMUsefulUtil.h"
#include "NotificationCenter.h"
#include "PopupController.h"
#include "PopupExtensions.h"
#include "ScreenExtensions.h"
#include "StringExtensions.h"
#include "ThemeManager.h"

#include <QLabel>
#include <QPointer>

using namespace nm;

void NMCategoryDeleteController::registerScreen()
{
    NMScreenRegistry::registerScreen(QStringLiteral("NMCategoryDeleteController"), [](const QVariantMap &arguments) {
        auto *c = new NMCategoryDeleteController;
        const QVariant category = arguments.value(QStringLiteral("categoryModel"));
        // A missing or mismatched argument leaves the controller with no category, and the delete
        // then only closes.
        if (category.canConvert<NMCategoryModel>())
            c->setCategoryModel(category.value<NMCategoryModel>());
        const QVariant handler = arguments.value(QStringLiteral("didDeleteCompleteHandler"));
        if (handler.canConvert<NMCategoryDeleteHandler>())
            c->didDeleteCompleteHandler = handler.value<NMCategoryDeleteHandler>();
        return c;
    });
}

NMCategoryDeleteController::NMCategoryDeleteController(QObject *parent) : ViewController(parent) {}

void NMCategoryDeleteController::viewDidLoad()
{
    nm_peekFeedback();
    nm_popupControllerBaseUISet();
    nm_setScreenBackground(this, dk_popupBackgroundColor());
    setupUI();
}

void NMCategoryDeleteController::setupUI()
{
    QWidget *v = view();
    deleteButton_ = nm_addWideButton(v, QStringLiteral("deleteButton"), NMLocalizedString(QStringLiteral("delete")), this,
                                     [this] { deleteAction(); });
    deleteButton_->setTextColor(Qt::white);
    deleteButton_->setBgColor(nm_deleteColor());

    // The record count is read once, on the calling thread, when the view is built, and is not
    // refreshed while the popup is open.
    const int count = category_ ? NMCategoryEditing::liveRecordCount(category_->primaryID) : 0;
    // The count is added in parentheses on its own line below the tip, for example a second line
    // of "(3)".
    tipLabel_ = new QLabel(NMLocalizedString(QStringLiteral("category_delete_tip")) + QStringLiteral("\n(%1)").arg(count), v);
    tipLabel_->setObjectName(QStringLiteral("tipLabel"));
    tipLabel_->setFont(nm_normalFontWithSize(14));
    tipLabel_->setAlignment(Qt::AlignCenter);
    tipLabel_->setWordWrap(true);

    // The name is shown in the display form nm_tagWithTagKey gives, the same form the title check
    // compares against.
    nameLabel_ = new QLabel(category_ ? nm_tagWithTagKey(category_->title) : QString(), v);
    nameLabel_->setObjectName(QStringLiteral("nameLabel"));
    nameLabel_->setFont(nm_normalFontWithSize(18));
    nameLabel_->setAlignment(Qt::AlignCenter);

    iconView_ = new QLabel(v);
    iconView_->setPixmap(NMIconImages::image(QStringLiteral("icon_tag_delete"), QSizeF(30, 30), nm_deleteColor()));
    iconView_->setAlignment(Qt::AlignCenter);

    QPointer<NMCategoryDeleteController> self(this);
    // The binding is registered on tipLabel_ but also recolours nameLabel_; the QPointer stops it
    // once the controller is gone.
    ThemeManager::sharedInstance().bind(tipLabel_, QStringLiteral("text"), [self](ThemeVersion version) {
        if (!self)
            return;
        QPalette tip = self->tipLabel_->palette();
        tip.setColor(QPalette::WindowText, dk_dimTextColor().color(version));
        self->tipLabel_->setPalette(tip);
        QPalette name = self->nameLabel_->palette();
        name.setColor(QPalette::WindowText, dk_commonTextColor().color(version));
        self->nameLabel_->setPalette(name);
    });

    nm_layoutOnResize(this, {v}, [this] {
        QWidget *v = view();
        // Layout runs upward from the button, which is 54 high above the safe area. The tip is 25
        // above it and at least 20 high, the name is 10 above that and 24 high, and the 30-high
        // icon is 10 higher. For a 600-high view with no inset and a 40-high tip: button 531, tip
        // 466, name 432, icon 392.
        const int w = v->width() - 30;
        const int buttonTop = v->height() - 15 - NMUsefulUtil::nm_safeAreaInsets().bottom() - 54;
        deleteButton_->setGeometry(15, buttonTop, w, 54);
        const int tipHeight = tipLabel_->heightForWidth(w);
        const int tipTop = buttonTop - 25 - std::max(tipHeight, 20);
        tipLabel_->setGeometry(15, tipTop, w, std::max(tipHeight, 20));
        const int nameTop = tipTop - 10 - 24;
        nameLabel_->setGeometry(15, nameTop, w, 24);
        iconView_->setGeometry(0, nameTop - 10 - 30, v->width(), 30);
    });
}

void NMCategoryDeleteController::close()
{
    // When hosted in a popup the popup is dismissed; otherwise the controller dismisses itself as
    // a presented screen.
    if (PopupController *popup = PopupController::popupControllerOf(this))
        popup->dismiss();
    else
        dismissViewController(true);
}

void NMCategoryDeleteController::deleteAction()
{
    // With no category nothing is written: the popup closes and the handler gets a null QVariant.
    if (!category_) {
        close();
        if (didDeleteCompleteHandler)
            didDeleteCompleteHandler(QVariant());
        return;
    }
    // A tap while a delete is running is ignored.
    if (deleting_)
        return;
    // The delete waits behind whatever the background worker does first; the loading look
    // shows meanwhile and a second tap does nothing.
    deleting_ = true;
    NMToast::showLoading();
    // The model is copied and flagged before the async call, so the callback's payload does not
    // depend on category_ of a controller that may already be destroyed.
    NMCategoryModel deleted = *category_;
    deleted.deleted = true;
    QPointer<NMCategoryDeleteController> self(this);
    NMCategoryEditing::deleteCategory(category_->primaryID, [self, deleted](bool ok) {
        if (self)
            self->deleting_ = false;
        // When endLoadingOfWrite returns false, the popup stays open and neither the handler nor
        // the notification runs.
        if (!NMToast::endLoadingOfWrite(ok))
            return;
        nm_popFeedback();
        const QVariant object = QVariant::fromValue(deleted);
        if (self) {
            // The popup closes before its opener goes away with the handler.
            auto handler = self->didDeleteCompleteHandler;
            self->close();
            if (handler)
                handler(object);
        }
        // The notification is posted even when the controller is gone, so other screens still
        // learn of the deletion.
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kNMDidDeleteACategoryCompletionNotification), object);
    });
}
