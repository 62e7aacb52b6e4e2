/*
 * Shows one record on the detail card and keeps it in step with the database. Loading builds the
 * card, wires its delete, edit and cancel buttons and its photo tap, and an event filter keeps the
 * card and any delete menu sized to the root view. An observation keyed on the record's md5
 * redraws the card when the record changes and closes the screen when it is gone. Actions pass
 * through takesInput, so nothing runs while closing, while the delete menu is up or while another
 * screen is presented. Closing pops the screen once no navigation transition is running.
 */
#include "NMFlowDetailController.h"

#include "AnimationManager.h"
#include "Database.h"
#include "DeviceProfile.h"
#include "FeedbackExtensions.h"
#include "Glossmer.h"
#include "NMCircleMenu.h"
#include "NMFlowDetailContentView.h"
#include "NMFlowDetailImageView.h"
#include "NMHomeDetailToggleTransition.h"
#include "NMPhotoBrowser.h"
#include "NMRecordStore.h"
#include "NMScreenRegistry.h"
#include "NMToast.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "ViewControllerExtensions.h"

#include <QEvent>
#include <algorithm>

namespace nm {

void NMFlowDetailController::registerScreen()
{
    // The factory reads "layout" and "model" from the arguments. The shared toggle transition is
    // registered in both of its slots.
    NMScreenRegistry::registerScreen(QString::fromLatin1(kScreenName), [](const QVariantMap &arguments) -> ViewController * {
        auto *detail = new NMFlowDetailController;
        // A layout without a model is stored as null, so the screen then has no record and
        // takesInput stays false.
        detail->setLayout(arguments.value(QStringLiteral("layout")).value<NMHomeFlowCellLayoutPtr>());
        detail->setModel(NMScreenRegistry::argument<NMNummoModel>(arguments.value(QStringLiteral("model"))));
        return detail;
    });
    auto &transition = NMHomeDetailToggleTransition::shared();
    NMScreenRegistry::registerTransition(QStringLiteral("NMHomeDetailToggleTransition"), &transition, &transition);
}

NMFlowDetailController::NMFlowDetailController(QObject *parent) : NMBaseController(parent) {}

// Ends the observation. The callback's QPointer guard also stops any call that arrives after
// destruction.
NMFlowDetailController::~NMFlowDetailController() { token_.invalidate(); }

void NMFlowDetailController::loadView()
{
    auto *root = new QWidget;
    root->resize(DeviceProfile::current().windowSize());
    setView(root); // the base screen gives it the themed background
    contentView_ = new NMFlowDetailContentView(root);
    contentView_->setGeometry(root->rect());
    // Resizes of the root reach eventFilter, which keeps the card and the delete menu filling it.
    root->installEventFilter(this);
    connect(contentView_->deleteButton(), &QAbstractButton::clicked, this, [this] { deleteAction(); });
    connect(contentView_->cancelButton(), &QAbstractButton::clicked, this, [this] { close(); });
    connect(contentView_->editButton(), &QAbstractButton::clicked, this, [this] { edit(); });
    // The handler lives in the card. The guard skips the call once the controller is gone.
    QPointer<NMFlowDetailController> self(this);
    contentView_->setDidTapImageHanlder([self](QWidget *photoView) {
        if (self)
            self->openPhoto(photoView);
    });
    // A layout set before loading is applied here; one set later goes through setLayout.
    if (layout_)
        contentView_->setLayout(layout_);
}

NMFlowDetailContentView *NMFlowDetailController::contentView()
{
    // Forces loadView, so contentView_ is set when this returns.
    view();
    return contentView_;
}

bool NMFlowDetailController::eventFilter(QObject *watched, QEvent *event)
{
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize && contentView_) {
        contentView_->setGeometry(view()->rect());
        if (menu_)
            menu_->setGeometry(view()->rect());
    }
    return NMBaseController::eventFilter(watched, event);
}

void NMFlowDetailController::viewWillAppear(bool animated)
{
    NMBaseController::viewWillAppear(animated);
    // Back from a screen over the card (the entry screen after a save): the card shows the
    // stored record before the way back is pictured, not when the watcher's call arrives.
    if (contentView_ && layout_ && token_.isValid() && contentView_->isInEndPosition())
        recordDidChange(true);
}

void NMFlowDetailController::viewDidAppear(bool animated)
{
    NMBaseController::viewDidAppear(animated);
    // Without the home transition (another opener, no animation) the card still ends in place.
    if (contentView_ && layout_ && !contentView_->isInEndPosition()) {
        contentView_->setSubviewsToEndPosition();
        contentView_->showMenu();
    }
}

void NMFlowDetailController::setLayout(const NMHomeFlowCellLayoutPtr &layout)
{
    // Dropping layouts without a model lets every later use dereference layout_->model.
    layout_ = layout && layout->model ? layout : nullptr;
    watchRecord();
    if (contentView_ && layout_)
        contentView_->setLayout(layout_);
}

// ---- Following the stored record

void NMFlowDetailController::watchRecord()
{
    // The previous observation always ends first. With no layout or database the token stays
    // invalid, and recordDidChange then returns at once.
    token_.invalidate();
    if (!layout_)
        return;
    db::Database *database = db::Database::defaultDatabase();
    if (!database)
        return;
    const QString md5 = layout_->model->md5;
    QPointer<NMFlowDetailController> self(this);
    token_ = database->observe<NMSingleRecordModel>([self, md5](const db::ChangeSet &changes) {
        // The initial change set is skipped. Afterwards any insertion, modification or deletion
        // whose key string equals the md5 counts.
        if (!self || changes.initial)
            return;
        auto touches = [&md5](const QVariantList &keys) {
            return std::any_of(keys.begin(), keys.end(), [&md5](const QVariant &k) { return k.toString() == md5; });
        };
        if (touches(changes.insertions) || touches(changes.modifications) || touches(changes.deletions))
            self->recordDidChange();
    });
}

void NMFlowDetailController::recordDidChange(bool onlyWhenChanged)
{
    if (!layout_ || !token_.isValid())
        return;
    db::Database *database = db::Database::defaultDatabase();
    if (!database)
        return;
    const auto stored = database->object<NMSingleRecordModel>(layout_->model->md5);
    // A missing or deleted-flagged record closes the screen, unless only a redraw was asked for.
    if (!stored || stored->deleted) {
        if (!onlyWhenChanged)
            recordDidVanish();
        return;
    }
    const db::ClassSchema &schema = NMSingleRecordModel::schema();
    // Compares every schema value, so the card redraws only on a real difference.
    if (onlyWhenChanged && schema.toValues(&*stored) == schema.toValues(&*layout_->model))
        return;
    // Objects are snapshots: the card gets the record as it is stored now.
    auto fresh = std::make_shared<NMHomeFlowCellLayout>(*layout_);
    fresh->model = *stored;
    layout_ = fresh;
    if (contentView_) {
        contentView_->setLayout(layout_);
        // setLayout leaves the card in its start position, so it is put back in place at once.
        contentView_->setSubviewsToEndPosition();
    }
}

void NMFlowDetailController::recordDidVanish()
{
    // The browser, the menu and any presented screen go without animation before the pop.
    if (browser_)
        browser_->dismissAnimated(false, {});
    if (menu_) {
        menu_->hide();
        menu_->deleteLater();
        menu_ = nullptr;
    }
    if (presentedViewController())
        dismissViewController(false);
    // The store copes with a record that is gone or already flagged: it writes nothing and the
    // day's totals follow the live records.
    token_.invalidate();
    if (layout_)
        NMRecordStore::sharedInstance().actionRemoveRecord(*layout_->model);
    NotificationCenter::defaultCenter().post(QStringLiteral("kDidUpdateARecordNotificaiontion"));
    close();
    NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("data_category_been_deleted")));
}

// ---- Actions

bool NMFlowDetailController::takesInput() const
{
    // Requires a layout, so callers may dereference layout_ after this check.
    return !closing_ && !menu_ && !presentedViewController() && layout_;
}

void NMFlowDetailController::deleteAction()
{
    if (!takesInput())
        return;
    nm_peekFeedback();
    QWidget *root = view();
    // Reset for each new menu, so every menu accepts one choice.
    menuChosen_ = false;
    auto *menu = new NMCircleMenu(NMLocalizedString(QStringLiteral("confirm_delete_alert")), 2, 54,
                                  {QStringLiteral("icon_cancel_delete"), QStringLiteral("icon_yes")},
                                  contentView()->deleteButton(), 88, QRectF(root->rect()), root);
    menu_ = menu;
    // The menu hides and deletes itself once it has closed; the controller only forgets its
    // pointer.
    menu->setCloseCompletion([](NMCircleMenu *m) {
        m->hide();
        m->deleteLater();
    });
    QPointer<NMFlowDetailController> self(this);
    menu->setDidTapItemsHandler([self](NMCircleMenu *m, int tag) {
        // A choice counts once, and only when the menu has finished opening.
        if (!self || self->menuChosen_ || m->isClosed() || m->isInProcessing())
            return;
        self->menuChosen_ = true;
        // Tag 2 confirms the delete; any other tag cancels.
        if (tag == 2) {
            nm_peekFeedback();
            m->close();
            // Cleared before deleteRecord, so a later close or Escape no longer treats the menu as
            // open.
            self->menu_ = nullptr;
            self->deleteRecord();
        } else {
            self->cancelMenu();
        }
    });
    menu->show();
    menu->raise();
    menu->open();
}

void NMFlowDetailController::cancelMenu()
{
    if (!menu_)
        return;
    // Marks the choice as made, so a tap arriving while the menu closes is ignored.
    menuChosen_ = true;
    nm_popFeedback();
    // A local pointer, because menu_ is cleared before close runs.
    QPointer<NMCircleMenu> menu = menu_;
    menu_ = nullptr;
    menu->close();
}

void NMFlowDetailController::deleteRecord()
{
    if (closing_ || !layout_)
        return;
    // Stops the observation so the removal does not also trigger recordDidVanish. On failure
    // watchRecord starts it again.
    token_.invalidate();
    if (!NMRecordStore::sharedInstance().actionRemoveRecord(*layout_->model)) {
        // Nothing was removed: the screen stays and keeps following the record.
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("delete_record_failed")));
        watchRecord();
        return;
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("kDidUpdateARecordNotificaiontion"));
    close();
}

void NMFlowDetailController::openPhoto(QWidget *photoView)
{
    // takesInput guarantees layout_, so reading the first image asset here is valid.
    if (!takesInput() || browser_ || !photoView || !layout_->model->firstImageAsset)
        return;
    // The card's picture shows at once; the photo itself is decoded off the GUI thread, at no
    // more than the browser asks for.
    const QByteArray bytes = layout_->model->firstImageAsset->storedData();
    const QSize pixels = NMFlowDetailImageView::imageSize(bytes);
    // Unreadable or zero-sized image data opens no browser.
    if (!pixels.isValid() || pixels.isEmpty())
        return;
    NMPhotoBrowserItem item;
    item.thumbView = photoView;
    if (auto *imageView = qobject_cast<NMFlowDetailImageView *>(photoView))
        item.thumbImage = imageView->image();
    item.largeImageSize = pixels;
    // Captures the bytes by value, so the loader keeps working if the card's record changes.
    item.largeImageLoader = [bytes](const QSize &most) { return NMFlowDetailImageView::decodeScaled(bytes, most, 1); };
    NMPhotoBrowser *browser = NMPhotoBrowser::make({item});
    if (!browser)
        return;
    browser_ = browser;
    browser->presentFromView(photoView, view(), true, {});
    // A turn of the pad closes the browser; the observation ends with the browser.
    if (DeviceProfile::current().isPad()) {
        // Weak, so a notification arriving after the browser has gone does nothing.
        QPointer<NMPhotoBrowser> weak(browser);
        NotificationCenter::defaultCenter().addObserver(browser, QString::fromLatin1(kOrientationDidChangeNotification),
                                                        [weak](const Notification &) {
                                                            if (weak)
                                                                weak->dismiss();
                                                        });
    }
}

void NMFlowDetailController::close()
{
    if (closing_)
        return;
    // Setting closing_ makes repeat calls do nothing and turns takesInput false.
    closing_ = true;
    nm_popFeedback();
    popWhenIdle();
}

void NMFlowDetailController::popWhenIdle()
{
    // A push still running cannot be popped yet: try again when it has ended.
    NavigationController *nav = navigationController();
    // Retries every 0.1 s until the transition ends. The guard stops retries once the screen is
    // destroyed.
    if (nav && nav->isTransitioning()) {
        QPointer<NMFlowDetailController> self(this);
        AnimationManager::shared().after(this, 0.1, [self] {
            if (self)
                self->popWhenIdle();
        });
        return;
    }
    nm_popAction(this);
}

void NMFlowDetailController::edit()
{
    if (!takesInput())
        return;
    nm_peekFeedback();
    // With no day model an empty QVariant is passed.
    const QVariant day = model_ ? QVariant::fromValue(*model_) : QVariant();
    presentCalculatorControllerFromFDCWithRecord(this, day, QVariant::fromValue(*layout_->model), true, {});
}

bool NMFlowDetailController::escapePressed()
{
    // With the menu up, Escape cancels only while a choice is still open, and the key is taken
    // either way.
    if (menu_) {
        if (!menuChosen_ && !menu_->isClosed() && !menu_->isInProcessing())
            cancelMenu();
        return true;
    }
    if (takesInput())
        close();
    // Escape is always reported as handled, even when nothing happens.
    return true;
}

void NMFlowDetailController::userInterfaceStyleDidChange(bool light)
{
    NMBaseController::userInterfaceStyleDidChange(light);
    if (contentView_)
        contentView_->dayOrNightUpdate(light);
}

} // namespace nm
