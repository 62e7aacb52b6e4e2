/*
 * Drives the home screen: a pager of day tables addressed by dayCount_, a day offset from today,
 * under a header that shows the page's date, balance and week chart. Record changes arrive as
 * store actions, which onStoreAction only notes as a pending change (type, record key, count).
 * They also arrive as book-change notices, which bookDidChange applies once the screen is settled,
 * letting a pending change go first with its row animation. setupSubviews sets up the entrance
 * look, and the receipt view's completion ends it, shows the guides and refreshes. A midnight
 * timer and a 30 s time check move today and rebuild the pages.
 */
#include "NMHomeViewController.h"
#include "NMEntryTypeAhead.h"
#include "PopupController.h"

#include "NMCoverImageView.h"
#include "NMBudgetButton.h"
#include "NMBookChangeMonitor.h"
#include "NMBudgetModel.h"
#include "NavigationController.h"
#include "NMScreenRegistry.h"

#include "AppLifecycle.h"
#include "ColorExtensions.h"
#include "FeedbackExtensions.h"
#include "Glossmer.h"
#include "LocalTimeZone.h"
#include "NMCacheManager.h"
#include "AnimationManager.h"
#include "BasicAnimation.h"
#include "NMBottomMenuBar.h"
#include "NMCalendarPickerController.h"
#include "NMCashierReceiptView.h"
#include "SpringAnimation.h"
#include "ViewAlpha.h"
#include "WidgetOpacity.h"
#include "NMMotionManager.h"
#include "NMRefreshHeader.h"
#include "NMDateUtil.h"
#include "NMGobalModel.h"
#include "NMHomeFlowCell.h"
#include "BouncyButton.h"
#include "NMHomeHeaderView.h"
#include "NMHomeViewProxy.h"
#include "NMIntroGuideManager.h"
#include "NMScrollView.h"
#include "ZTInfiniteLineChart.h"
#include "NMNummobookTableView.h"
#include "NMRecycleView.h"
#include "NMScreenRegistry.h"
#include "NMToast.h"
#include "NMUserDefaults.h"
#include "NotificationCenter.h"
#include "SoundEffectManager.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimeZone>
#include <algorithm>
#include <QGuiApplication>
#include "DeviceProfile.h"
#include "NMUsefulUtil.h"
#include "PhoneWindow.h"

namespace nm {

namespace {
// Process-wide: the first page change after launch (or after a test reset) is silent, and every
// later one plays the swipe sound and feedback.
bool gFirstExchangeDone = false;

// The store action selectors that onStoreAction compares against.
const QString kToggle = QStringLiteral("actionToggleDate:withUserInfo:");
const QString kAdd = QStringLiteral("actionAddRecord:");
const QString kUpdate = QStringLiteral("actionUpdateRecord:transactionWithBlock:");
const QString kRemove = QStringLiteral("actionRemoveRecord:");

// A colour with alpha 0 turns auto-fill off, so what lies behind the widget shows through.
void setBackground(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    w->setAutoFillBackground(color.alpha() > 0);
}
} // namespace

void NMHomeViewController::resetFirstExchangeForTesting() { gFirstExchangeDone = false; }

namespace {
std::function<QDateTime()> &nowProvider()
{
    // Empty by default, in which case now() uses the system clock.
    static std::function<QDateTime()> provider;
    return provider;
}
} // namespace

void NMHomeViewController::setNowForTesting(std::function<QDateTime()> now) { nowProvider() = std::move(now); }

namespace {
std::function<void()> &entranceEndedHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

void NMHomeViewController::setEntranceEndedHandler(std::function<void()> handler)
{
    entranceEndedHandler() = std::move(handler);
}

QDateTime NMHomeViewController::now()
{
    // Page dates, page bounds and the header's today key all use now(), so a test clock moves them
    // together.
    return nowProvider() ? nowProvider()() : QDateTime::currentDateTime();
}

NMHomeViewController::NMHomeViewController(QObject *parent)
    : NMBaseController(parent), motionManager_(std::make_unique<NMMotionManager>())
{
    // Single-shot; scheduleDayChange starts it again after each day change.
    midnight_.setSingleShot(true);
    connect(&midnight_, &QTimer::timeout, this, [this] { dayChanged(); });
    // Checks every 30 s for a change of the clock or zone that arrived with no notice.
    timeZoneWatch_.setInterval(30 * 1000);
    connect(&timeZoneWatch_, &QTimer::timeout, this, [this] { checkSignificantTimeChange(); });
}

NMHomeViewController::~NMHomeViewController()
{
    AnimationManager::shared().cancel(accelerometerStart_);
    NotificationCenter::defaultCenter().removeObservers(this);
}

qreal NMHomeViewController::heighForHeader() const
{
    // The header height is 26.5% of the window height less 21 points. For example, 844 gives
    // 202.66.
    return DeviceProfile::current().windowSize().height() * 0.265 - 15 - 6;
}

// ---- Building

void NMHomeViewController::setupSubviews()
{
    QWidget *v = view();
    // Page 0 is today. isFirstShow_ makes the first refresh choose between the entrance and the
    // passcode look.
    dayCount_ = 0;
    isFirstShow_ = true;
    // Subscribed before the views exist; onStoreAction only notes changes in fields, so early
    // actions touch no view.
    subscribeToStore();

    proxy_ = new NMHomeViewProxy(this);
    proxy_->reloadPageHandler = [this](NMNummobookTableView *) { reloadCurrentPage(); };

    headerView_ = new NMHomeHeaderView(v);
    QObject::connect(headerView_->returnButton(), &QAbstractButton::clicked, this, [this] { doubleTapDay(); });
    // A chart tap hands its offset to the pager as the new index.
    headerView_->didTapDayHandler = [this](int offset) { recycleView_->setCurrentIndex(offset); };

    recycleView_ = new NMRecycleView(QRect(), kPageCount, 2);
    recycleView_->setViewAtIndexBlock([this](int) -> QWidget * { return createATableView(); });
    // Before pages swap, any refresh in progress on a visible table is ended. The incoming table
    // is filled with the day at dayCount_ + delta, or with the current day when that day is out of
    // bounds.
    recycleView_->setViewsWillExchangeBlock([this](NMRecycleView *pager, QWidget *view, int delta) {
        for (QWidget *visible : pager->visibleViews())
            if (auto *t = qobject_cast<NMNummobookTableView *>(visible))
                if (t->nm_header() && t->nm_header()->isRefreshing())
                    t->nm_header()->endRefreshing();
        auto *table = qobject_cast<NMNummobookTableView *>(view);
        if (!table)
            return;
        // cacheModelWithIndex also moves the store's current date to that day.
        const int n = indexInBounds(dayCount_ + delta) ? dayCount_ + delta : dayCount_;
        table->setNummobookModel(cacheModelWithIndex(n));
        table->reloadData();
    });
    // An out-of-bounds move shows a toast and becomes no move. dayCount_ changes only here and in
    // the resets.
    recycleView_->setTransitionBlock([this](NMRecycleView *, int delta) {
        if (!indexInBounds(dayCount_ + delta)) {
            NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("date_outof_bounds")));
            delta = 0;
        }
        dayCount_ += delta;
    });
    // After pages swap, the sound plays only for a real change after the first one. A call without
    // a change on a table that is still loading returns early and leaves that page as it is.
    recycleView_->setViewsDidExchangeBlock([this](NMRecycleView *, QWidget *view, bool changed) {
        if (changed) {
            if (gFirstExchangeDone) {
                SoundEffectManager::shared().playSweap();
                nm_peekFeedback();
            }
            gFirstExchangeDone = true;
        }
        auto *table = qobject_cast<NMNummobookTableView *>(view);
        if (!changed && table && table->nm_header() && table->nm_header()->loading())
            return;
        // The store is moved to the day first, then the header takes the date and the table takes
        // the model; only then does loading end and the balance count.
        const auto model = cacheModelWithIndex(dayCount_);
        headerView_->updateDayWithDate(dateWithIndex(dayCount_));
        if (table) {
            table->setNummobookModel(model);
            table->reloadData();
        }
        headerView_->endLoadingAnimation();
        headerView_->update(model);
    });

    bottomMenuBar_ = new NMBottomMenuBar;
    connect(bottomMenuBar_->calendarButton(), &QAbstractButton::clicked, this, [this] { calendar(); });
    connect(bottomMenuBar_->statisticButton(), &QAbstractButton::clicked, this, [this] { statistic(); });
    connect(bottomMenuBar_->budgetButton(), &QAbstractButton::clicked, this, [this] { budget(); });

    const qreal headerHeight = heighForHeader();
    // The receipt view sits below the header and holds the pager and the menu bar.
    cashierReceiptView_ = new NMCashierReceiptView(
        QRectF(0, headerHeight, v->width(), v->height() - headerHeight).toRect(), recycleView_, bottomMenuBar_, v);
    QPointer<NMHomeViewController> self(this);
    // Runs as the entrance opens. It fades the view and the header from the view's current colour
    // to the home colour (the header to transparent when a custom image shows by day) over 0.55 s,
    // or over one frame when special effects are off.
    cashierReceiptView_->animatingBlock = [self] {
        if (!self)
            return;
        const bool custom = NMUserDefaults::haveSetCustomThemeImage() && !ThemeManager::sharedInstance().isNight();
        const QColor home = dk_homeBackgroundColor().current();
        const double duration = NMUserDefaults::specialEffectEnabled() ? 0.55 : 0;
        QWidget *view = self->view();
        const QColor from = view->palette().color(QPalette::Window);
        // The kFrame minimum turns a zero duration into a one-frame animation, so the end colours
        // are still applied.
        auto fade = BasicAnimation::make(0, 1, std::max(duration, AnimationManager::kFrame));
        QPointer<NMHomeHeaderView> header(self->headerView_);
        fade->setUpdateHandler([view, header, from, home, custom](double t) {
            setBackground(view, lerp(from, home, t));
            if (header)
                setBackground(header, custom ? lerp(from, QColor(0, 0, 0, 0), t) : lerp(from, home, t));
        });
        AnimationManager::shared().add(view, QStringLiteral("entranceBackgroundAni"), fade);
        self->headerView_->show(duration);
    };
    // When the entrance ends, it is marked done, the pager is shown and the test hook is told;
    // then the guides are decided and the page is refreshed.
    cashierReceiptView_->animationCompletion = [self](bool) {
        if (!self)
            return;
        self->awaitingEntrance_ = false;
        self->recycleView_->show();
        if (const auto &ended = entranceEndedHandler())
            ended();
        // A quick entry opens over the home screen now; the guide waits until home is on top
        // again, so that it never shows through the entry screen.
        const auto &global = NMGobalModel::sharedInstance();
        const bool entryComing = global.lastShortcutItemType() == 1 && !global.isFirstSyncing();
        self->presentCalculatorIfNeeded();
        // The guide is held back when a quick entry is about to open or another screen is on top;
        // viewDidAppear shows it later.
        if (entryComing || currentViewController() != self)
            self->guidesPending_ = true;
        else
            self->layoutIntroGuides();
        // The first-open check finds no legacy data to upgrade and goes on at once.
        self->refresh();
    };
    headerView_->setGeometry(QRectF(0, 0, v->width(), headerHeight).toRect());
    // The filter catches the view's resizes and the shake shortcut.
    v->installEventFilter(this);
    recycleView_->build();
    v->setFocusProxy(recycleView_);

    // The header starts hidden, and the entrance animation shows it.
    headerView_->hideAllSubViews();
    themeChanging();
    observeNotifications();
    // Watches record, category and budget tables. The handler's result tells whether the change
    // was applied.
    bookMonitor_ = new NMBookChangeMonitor(
        {&NMSingleRecordModel::schema(), &NMCategoryModel::schema(), &NMBudgetModel::schema()}, this);
    bookMonitor_->setHandler([this](const NMBookChangeMonitor::Change &change) {
        return bookDidChange(change.touches(NMCategoryModel::schema().className));
    });
    prepareSubviewsForEntranceAnimiation();
    // Starts the midnight timer and records today's date, offset and zone for later comparison.
    scheduleDayChange();
    timeZoneWatch_.start();
}

void NMHomeViewController::prepareSubviewsForEntranceAnimiation()
{
    awaitingEntrance_ = true;
    // View and header both start on the main colour, which the entrance later fades to the home
    // colour.
    setBackground(view(), nm_mainColor());
    setBackground(headerView_, nm_mainColor());
    cashierReceiptView_->prepareSubviewsForEntranceAnimiation();
}

void NMHomeViewController::prepareSubviewsForPasscode()
{
    // This also counts as awaiting the entrance, so a quick entry waits until the passcode is
    // done.
    awaitingEntrance_ = true;
    const QColor home = dk_homeBackgroundColor().current();
    setBackground(view(), home);
    setBackground(headerView_, home);
    headerView_->hideAllSubViews();
    cashierReceiptView_->prepareSubviewsForPasscode();
}

void NMHomeViewController::layoutSubviews()
{
    QWidget *v = view();
    const qreal headerHeight = heighForHeader();
    // headerTop_ keeps the header below a showing calendar across resizes.
    headerView_->setGeometry(QRectF(0, headerTop_, v->width(), headerHeight).toRect());
    cashierReceiptView_->setGeometry(QRectF(0, headerHeight, v->width(), v->height() - headerHeight).toRect());
    if (customThemeBGImageView_)
        customThemeBGImageView_->setGeometry(v->rect());
    if (DeviceProfile::current().isPad())
        relayoutIntroGuide();
}

void NMHomeViewController::orientationDidChange()
{
    if (!DeviceProfile::current().isPad() || !headerView_)
        return;
    // The header stays under a showing calendar, at the calendar's height for the new size.
    headerTop_ = calendarIsShowing()
                     ? NMCalendarPickerController::heightForCalendarView() - NMUsefulUtil::nm_safeAresInsetsTop()
                     : 0;
    // A running calendar slide keeps control of the header's position.
    if (!AnimationManager::shared().isAnimating(this, QStringLiteral("calendarHeaderAni")))
        headerView_->move(0, int(std::round(headerTop_)));
    layoutSubviews();
    cashierReceiptView_->updateSubviewsLayout();
    recycleView_->resizeSubviews();
}

void NMHomeViewController::relayoutIntroGuide()
{
    // A guide on screen covers the view again and its holes move to the controls' new places.
    auto *guide = view()->findChild<NMIntroGuideView *>(QString(), Qt::FindDirectChildrenOnly);
    if (!guide)
        return;
    guide->setGeometry(view()->rect());
    const auto marks = NMIntroGuideManager::getCoachMarksForHome(introGuideFrames());
    if (!marks)
        return;
    guide->coachMarksSet(*marks);
    // maskIndex counts from 1. A mark that still exists in the new set is shown again at its
    // zero-based index.
    if (guide->maskIndex() > 0 && guide->maskIndex() <= marks->size())
        guide->goToCoachMarkIndexed(guide->maskIndex() - 1);
}

bool NMHomeViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Resizes that arrive before headerView_ exists are ignored.
    if (watched == view() && event->type() == QEvent::Resize && headerView_)
        layoutSubviews();
    if (watched == view() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl+Shift+S triggers a shake through the motion manager, and the key event is consumed.
        if (key->key() == Qt::Key_S && key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
            motionManager_->shake();
            return true;
        }
    }
    return NMBaseController::eventFilter(watched, event);
}

void NMHomeViewController::setupDefaultData()
{
    headerView_->updateDayWithDate(dateWithIndex(dayCount_));
}

NMNummobookTableView *NMHomeViewController::createATableView()
{
    auto *table = new NMNummobookTableView(QRect(0, 0, recycleView_->width(), 12));
    table->setDataSource(proxy_);
    // Every table shares the one proxy as data source. The bottom inset is 78 points plus the
    // safe-area bottom.
    table->setContentInset(QMargins(0, 0, 0, 78 + NMUsefulUtil::nm_safeAreaInsets().bottom()));
    QPointer<NMHomeViewController> self(this);
    QPointer<NMNummobookTableView> weakTable(table);
    // Pulling a table down opens the calculator for it; the weak pointers make a late pull do
    // nothing.
    table->setNm_header(NMRefreshHeader::headerWithRefreshingBlock([self, weakTable](NMRefreshHeader *) {
        if (self && weakTable)
            self->presentCalculatorForTable(weakTable);
    }));
    return table;
}

void NMHomeViewController::subscribeToStore()
{
    subscription_ = store().subscribe([self = QPointer<NMHomeViewController>(this)](const StoreAction &action) {
        if (self)
            self->onStoreAction(action);
    });
}

void NMHomeViewController::onStoreAction(const StoreAction &action)
{
    // Only the last change's type and record are kept. The count tells
    // updateDataListAndReloadTable whether one change can be animated or the page must be read
    // again.
    auto noteChange = [this](UpdateType type, const QString &md5) {
        pendingType_ = type;
        pendingRecord_ = md5;
        ++pendingCount_;
    };
    if (action.selector == kAdd || action.selector == kUpdate) {
        const auto record = action.argument<NMSingleRecordModel>(0);
        // By day key: a record's moment read in another zone than it was filed in can fall on
        // a neighbouring date.
        const auto &shown = store().dayAccountOfCurrentDate();
        // When a day is shown the day keys decide; without one, the record's time is compared with
        // the store's current date.
        const bool otherDay = shown ? record.dayStr != shown->dayStr
                                    : NMDateUtil::nm_isDateInDifferentDayWithFromDate(record.createdTime, store().currentDate());
        if (action.selector == kAdd)
            noteChange(otherDay ? OtherDayInsert : Insert, record.md5);
        else
            noteChange(otherDay ? MovedToOtherDay : Update, record.md5);
    } else if (action.selector == kRemove) {
        noteChange(Delete, action.argument<NMSingleRecordModel>(0).md5);
    } else if (action.selector == kToggle && action.arguments.size() >= 2) {
        const auto info = action.argument<QVariantMap>(1);
        const QVariant completion = info.value(QStringLiteral("completion"));
        // The completion runs only when it converts and is not empty.
        if (completion.canConvert<ToggleCompletion>()) {
            if (auto block = completion.value<ToggleCompletion>())
                block(info.value(QStringLiteral("index")).toInt(), store().dayAccountOfCurrentDate());
        }
    }
}

void NMHomeViewController::observeNotifications()
{
    auto &center = NotificationCenter::defaultCenter();
    // Every observer is registered for this controller, and the destructor removes them together.
    auto on = [&](const QString &name, std::function<void(const Notification &)> fn) {
        center.addObserver(this, name, std::move(fn));
    };
    on(QStringLiteral("kNMDidUpdateACategoryNotification"), [this](const Notification &) { updatedACategory(); });
    on(QStringLiteral("kNMDidEraseLocalAllDataCompleteNotification"), [this](const Notification &) { _reloadData(); });
    on(QStringLiteral("com.nummo.notifications.icloud.first.engine.didend"), [this](const Notification &) { _reloadData(); });
    on(QStringLiteral("kCurrencyDidChangeNotification"), [this](const Notification &) { headerView_->updateCurrency(); });
    on(QStringLiteral("kThemeDidChangeNotification"), [this](const Notification &) { themeChanging(); });
    on(QStringLiteral("kWeekStartsOnDayDidChangeNotification"), [this](const Notification &) {
        if (calendar_)
            calendar_->reloadCalendar();
        headerView_->reloadLineChartWhenWeekStartsOnDayChanged();
    });
    on(QStringLiteral("kNMDidDeleteACategoryCompletionNotification"), [this](const Notification &) { _reloadData(); });
    on(QStringLiteral("kNMDidDeleteACategorySubTagCompletionNotification"), [this](const Notification &) { _reloadData(); });
    on(QStringLiteral("kNMPasscodeVerificationCompletionNotification"), [this](const Notification &) {
        startAccelerometer();
        cashierReceiptView_->showEntranceAnimationWithDelay(0);
    });
    on(QStringLiteral("kNMPasscodeVerificationWillShowNotification"), [this](const Notification &) {
        stopAccelerometer();
        prepareSubviewsForPasscode();
    });
    on(kNightVersionThemeChangingNotification,
       [this](const Notification &) { cashierReceiptView_->nightVersionThemeChanging(); });
    on(QString::fromLatin1(kSystemTimeZoneDidChangeNotification),
       [this](const Notification &) { checkSignificantTimeChange(); });
    // A quick entry is acted on when it is asked for (quickEntryRequested), never here.
    on(QString::fromLatin1(kDidBecomeActiveNotification), [this](const Notification &) {
        checkSignificantTimeChange();
        updateTableStatus();
    });
    // Orientation changes are followed only on the pad.
    if (DeviceProfile::current().isPad())
        on(QString::fromLatin1(kOrientationDidChangeNotification), [this](const Notification &) { orientationDidChange(); });
    ThemeManager::sharedInstance().bind(view(), QStringLiteral("backgroundColor"), [this](ThemeVersion) { themeChanging(); });
}

// ---- Appearance

void NMHomeViewController::viewWillAppear(bool animated)
{
    NMBaseController::viewWillAppear(animated);
    bottomMenuBar_->updateAvailability();
    bottomMenuBar_->budgetButton()->refresh();
    // Only a return from a calculator opened by presentCalculatorForTable reopens the mouth.
    if (fromKeepAccount_) {
        fromKeepAccount_ = false;
        // An animated return is drawn from a picture of this screen taken now, so header and
        // mouth are back at once; without a transition they spring back in sight.
        showOrHideMouth(true, !animated);
    }
    // On the first show with a passcode, the lock look is applied already here, and refresh
    // applies it again after appearance.
    if (isFirstShow_ && NMUserDefaults::haveSetPasscode())
        prepareSubviewsForPasscode();
}

void NMHomeViewController::viewDidAppear(bool animated)
{
    NMBaseController::viewDidAppear(animated);
    // Every appearance applies pending store changes and updates the cells' status.
    refresh();
    recycleView_->setFocus();
    // A guide held back during the entrance shows now, once home is on top.
    if (guidesPending_ && currentViewController() == this) {
        guidesPending_ = false;
        layoutIntroGuides();
    }
}

void NMHomeViewController::viewWillDisappear(bool animated)
{
    NMBaseController::viewWillDisappear(animated);
    stopAccelerometer();
    // Leaving for the calculator closes the header and mouth with animation.
    if (fromKeepAccount_)
        showOrHideMouth(false, true);
}

void NMHomeViewController::refresh()
{
    // Pending changes are applied first, then the cells are updated. Only the first call goes on
    // to choose the passcode look or the delayed entrance.
    updateDataListAndReloadTable();
    updateTableStatus();
    if (isFirstShow_) {
        isFirstShow_ = false;
        if (NMUserDefaults::haveSetPasscode()) {
            // The lock's completion starts the entrance.
            prepareSubviewsForPasscode();
            return;
        }
        // The entrance starts after 1 s.
        cashierReceiptView_->showEntranceAnimationWithDelay(1.0);
    }
    // Not reached on a first show with a passcode; the passcode completion notice starts the
    // accelerometer then.
    startAccelerometer();
}

void NMHomeViewController::showOrHideMouth(bool show, bool animated)
{
    if (show)
        headerView_->show(animated ? 0.55 : 0);
    else
        headerView_->hideAllSubViews(animated ? 0.55 : 0);
    cashierReceiptView_->showOrHideMouth(show, animated);
}

void NMHomeViewController::startAccelerometer()
{
    // A second start restarts the 1 s delay. A shake then opens statistics.
    AnimationManager::shared().cancel(accelerometerStart_);
    QPointer<NMHomeViewController> self(this);
    accelerometerStart_ = AnimationManager::shared().after(this, 1.0, [self] {
        if (!self)
            return;
        self->accelerometerStart_ = 0;
        self->motionManager_->startAccelerometerUpdatesForShakingWithHandler([self] {
            if (self)
                self->statistic();
        });
    });
}

void NMHomeViewController::stopAccelerometer()
{
    AnimationManager::shared().cancel(accelerometerStart_);
    accelerometerStart_ = 0;
    motionManager_->stopAccelerometerUpdatesForShaking();
}

void NMHomeViewController::calendar()
{
    nm_peekFeedback();
    // The calendar opens on the day that is shown.
    NMGobalModel::sharedInstance().setSelectedDay(headerView_->date());
    calendarPicker()->show();
}

NMCalendarPickerController *NMHomeViewController::calendarPicker()
{
    // Created on first use and reused afterwards.
    if (calendar_)
        return calendar_;
    calendar_ = new NMCalendarPickerController(view(), this);
    // The calendar shares now(), so a test clock reaches it too.
    calendar_->setNowProvider([] { return now(); });
    QPointer<NMHomeViewController> self(this);
    calendar_->setWillShowBlock([self] {
        if (!self)
            return;
        self->headerView_->moveDown();
        // The header slides linearly to just below the calendar, and on dismiss it springs back to
        // 0.
        self->moveHeader(NMCalendarPickerController::heightForCalendarView() - NMUsefulUtil::nm_safeAresInsetsTop(), false);
    });
    calendar_->setWillDismissBlock([self](const QDateTime &) {
        if (!self)
            return;
        self->headerView_->moveUp();
        self->moveHeader(0, true);
    });
    // Only a valid picked day moves the pager.
    calendar_->setDidDismissBlock([self](const QDateTime &day) {
        if (self && day.isValid())
            self->jumpToDate(day);
    });
    return calendar_;
}

bool NMHomeViewController::calendarIsShowing() const { return calendar_ && calendar_->isShowing(); }

void NMHomeViewController::moveHeader(double top, bool spring)
{
    // The header slides to top and the receipt fades out (under the calendar) or back in.
    const double fromTop = headerTop_;
    const double fromAlpha = nm_widgetOpacity(cashierReceiptView_);
    // The receipt is hidden for any positive top and shown at 0.
    const double toAlpha = top > 0 ? 0 : 1;
    // headerTop_ takes the target at once, so a layout during the slide already uses the end
    // position.
    headerTop_ = top;
    std::shared_ptr<Animation> move;
    if (spring)
        move = SpringAnimation::make(0, 1, 0.25, 0.9, 3);
    else
        move = BasicAnimation::make(0, 1, 0.25);
    QPointer<NMHomeHeaderView> header(headerView_);
    QPointer<NMCashierReceiptView> receipt(cashierReceiptView_);
    move->setUpdateHandler([header, receipt, fromTop, top, fromAlpha, toAlpha](double t) {
        if (header)
            header->move(0, int(std::round(lerp(fromTop, top, t))));
        if (receipt)
            nm_setAlpha(receipt, std::clamp(lerp(fromAlpha, toAlpha, t), 0.0, 1.0));
    });
    // An interrupted slide leaves the positions where they are; only a finished one snaps to the
    // exact end values.
    move->setCompletion([header, receipt, top, toAlpha](bool finished) {
        if (!finished)
            return;
        if (header)
            header->move(0, int(std::round(top)));
        if (receipt)
            nm_setAlpha(receipt, toAlpha);
    });
    // Kept under this controller and key, which orientationDidChange checks.
    AnimationManager::shared().add(this, QStringLiteral("calendarHeaderAni"), move);
}

void NMHomeViewController::statistic()
{
    // Does nothing when no statistics screen is registered.
    if (!NMScreenRegistry::has(QStringLiteral("NMStatisticController")))
        return;
    nm_peekFeedback();
    presentStatisticController(this);
}

void NMHomeViewController::budget()
{
    if (!NMScreenRegistry::has(QStringLiteral("NQBudgetViewController")))
        return;
    nm_peekFeedback();
    presentBudgetController(this);
}

void NMHomeViewController::_reloadData()
{
    // Back to today with an emptied store and an emptied week cache, and all pages are rebuilt.
    dayCount_ = 0;
    store().reset();
    headerView_->cleanLineChartData();
    recycleView_->reloadWithCount(kPageCount);
    bottomMenuBar_->budgetButton()->refresh();
    // Records the reload brought to the page take the pull tip away.
    if (!currentPageIsEmpty())
        NMIntroGuideManager::removeDragDownOperationGuide();
}

void NMHomeViewController::updatedACategory()
{
    store().reset();
    headerView_->cleanLineChartData();
    recycleView_->reloadWithCount(kPageCount);
    bottomMenuBar_->budgetButton()->refresh();
}

// ---- Days and pages

QDateTime NMHomeViewController::dateWithIndex(int index) const
{
    // Calendar days from today at the current time of day (never index × 86,400 s).
    return NMDateUtil::nm_date(now(), index);
}

bool NMHomeViewController::indexInBounds(int index) const
{
    // The bounds are judged on the page's date, so the transition's toast appears at the date
    // helper's limit.
    return NMDateUtil::nm_isDateInBounds(dateWithIndex(index));
}

std::optional<NMNummoModel> NMHomeViewController::cacheModelWithIndex(int index)
{
    // Moves the store's current date as a side effect, and the day is then read back through the
    // store.
    store().actionToggleDate(dateWithIndex(index), {});
    return store().dayAccountOfCurrentDate();
}

NMNummobookTableView *NMHomeViewController::currentTableView() const
{
    return recycleView_ ? qobject_cast<NMNummobookTableView *>(recycleView_->currentView()) : nullptr;
}

void NMHomeViewController::jumpToDate(const QDateTime &date)
{
    if (!date.isValid())
        return;
    const QDateTime shown = headerView_->date().isValid() ? headerView_->date() : dateWithIndex(dayCount_);
    // Days are counted between local calendar dates, so the time of day does not matter. For
    // example, from the 10th to the 13th passes 3 to the pager.
    const qint64 days = shown.toLocalTime().date().daysTo(date.toLocalTime().date());
    recycleView_->setCurrentIndex(int(days));
}

void NMHomeViewController::reloadCurrentPage()
{
    // The store cache is dropped, so the page is read fresh.
    store().reset();
    const auto model = cacheModelWithIndex(dayCount_);
    if (NMNummobookTableView *table = currentTableView()) {
        table->setNummobookModel(model);
        table->reloadData();
    }
    headerView_->update(model);
}

namespace {
// What a row shows of a record.
bool sameRow(const NMSingleRecordModel &a, const NMSingleRecordModel &b)
{
    // The category is compared by id, title, icon and colour, and two rows without a category
    // count as equal.
    auto category = [](const NMSingleRecordModel &r) {
        return r.categoryModel ? QStringList{r.categoryModel->primaryID, r.categoryModel->title, r.categoryModel->iconName,
                                             r.categoryModel->colorString}
                               : QStringList();
    };
    auto photo = [](const NMSingleRecordModel &r) { return r.firstImageAsset ? r.firstImageAsset->uniqueFileName : QString(); };
    // A difference in any shown field, or in the key, time or day, counts as a changed row.
    return a.md5 == b.md5 && a.number == b.number && a.positive == b.positive && a.remark == b.remark
           && a.categoryTitle == b.categoryTitle && a.createdTime == b.createdTime && a.expression == b.expression
           && a.dayStr == b.dayStr && category(a) == category(b) && photo(a) == photo(b);
}
} // namespace

bool NMHomeViewController::currentPageMatchesStore()
{
    NMNummobookTableView *table = currentTableView();
    // With no table there is nothing to redraw, so it counts as matching.
    if (!table)
        return true;
    const auto &day = store().dayAccountOfCurrentDate();
    // A missing day, or a different one, always means the page is out of date.
    if (!day || !table->nummobookModel() || day->dayStr != table->nummobookModel()->dayStr)
        return false;
    db::DbError error;
    const auto records = store().recordsOfCurrentDate(&error);
    // A failed read counts as a match, so a database error never causes a reload.
    if (error)
        return true;
    const auto &rows = table->dataList();
    if (rows.size() != records.size())
        return false;
    // Rows are compared in order, so the same records in another order count as a mismatch.
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i] || !rows[i]->model || !sameRow(*rows[i]->model, records[i]))
            return false;
    return true;
}

bool NMHomeViewController::bookDidChange(bool categoriesChanged)
{
    // Applied once home is on top, settled and not animating its rows.
    if (!isViewLoaded() || isFirstShow_ || NMCashierReceiptView::isAnimating() || currentViewController() != this)
        return false;
    if (NavigationController *nav = navigationController(); nav && nav->isTransitioning())
        return false;
    NMNummobookTableView *table = currentTableView();
    if (calendarIsShowing() || !table || table->isAnimatingRows()
        || (table->nm_header() && (table->nm_header()->isRefreshing() || table->nm_header()->loading())))
        return false;
    // A day-store change not yet shown goes first (with its row animation).
    if (pendingType_ != None || pendingCount_ > 0) {
        updateDataListAndReloadTable();
        return false;
    }
    // A category change always reloads the page, since rows show category fields; otherwise only a
    // mismatch does.
    if (categoriesChanged || !currentPageMatchesStore())
        reloadCurrentPage();
    // The week is read again in every applied case, since amounts on other days of the week may
    // have changed.
    headerView_->cleanLineChartData();
    headerView_->updateLineChart();
    bottomMenuBar_->budgetButton()->refresh();
    return true;
}

void NMHomeViewController::updateDataListAndReloadTable()
{
    NMNummobookTableView *table = currentTableView();
    if (!table)
        return;
    if (pendingCount_ > 1) {
        // Several changes while away: the page is read again.
        headerView_->cleanLineChartData();
        headerView_->updateLineChart();
        reloadCurrentPage();
    } else {
        // A single change animates only its own row.
        switch (pendingType_) {
        case Insert: {
            const auto records = store().recordsOfCurrentDate();
            const int index = store().lastAddIndex();
            // The cast to unsigned makes a negative index fail the check too, which falls back to
            // a full reload.
            if (unsigned(index) < records.size()) {
                table->insertARowWithModel(records[size_t(index)], index);
            } else {
                // The add index is reset before the reload.
                store().setLastAddIndex(0);
                _reloadData();
            }
            break;
        }
        case Delete:
            table->deleteARow(pendingRecord_);
            break;
        case Update:
            table->updateARow(pendingRecord_);
            break;
        case OtherDayInsert:
            // The other day may lie in the shown week, so the week is read again.
            headerView_->cleanLineChartData();
            headerView_->updateLineChart();
            break;
        case MovedToOtherDay:
            headerView_->cleanLineChartData();
            // Clearing the week makes the next chart update read it again, while the row leaves
            // this table.
            table->deleteAndReload(pendingRecord_);
            break;
        case None:
            break;
        }
        // The header gets the store's day in every single-change case, including None.
        headerView_->update(store().dayAccountOfCurrentDate());
    }
    // The pull tip belongs to an empty page; a record saved to another day leaves it there.
    if (!store().recordsOfCurrentDate().empty())
        NMIntroGuideManager::removeDragDownOperationGuide();
    // Reset after every call that found a table, so no change is applied twice.
    pendingType_ = None;
    pendingCount_ = 0;
    pendingRecord_.clear();
}

void NMHomeViewController::updateTableStatus()
{
    if (NMNummobookTableView *table = currentTableView())
        for (NMHomeFlowCell *cell : table->visibleCells())
            cell->updateStatus();
}

// ---- Record entry

void NMHomeViewController::presentCalculatorForShownDay()
{
    if (NMNummobookTableView *table = currentTableView())
        presentCalculatorForTable(table);
}

void NMHomeViewController::presentCalculatorForTable(NMNummobookTableView *table)
{
    // fromKeepAccount_ makes the next disappearance close the mouth and the return reopen it.
    SoundEffectManager::shared().playPull();
    fromKeepAccount_ = true;
    const QVariant day = table->nummobookModel() ? QVariant::fromValue(*table->nummobookModel()) : QVariant();
    presentCalculatorControllerWithRecord(this, day, headerView_, cashierReceiptView_, true, {});
    // The pull's refresh is ended as soon as the calculator is asked for.
    if (table->nm_header())
        table->nm_header()->endRefreshing();
}

QList<QRectF> NMHomeViewController::introGuideFrames()
{
    QWidget *v = view();
    // Each frame is mapped into the view's coordinates.
    auto frameOf = [v](QWidget *w) { return QRectF(QPointF(w->mapTo(v, QPoint(0, 0))), QSizeF(w->size())); };
    return {frameOf(headerView_->lineChart()), frameOf(cashierReceiptView_), frameOf(bottomMenuBar_->budgetButton()),
            frameOf(bottomMenuBar_->statisticButton()), frameOf(bottomMenuBar_->calendarButton())};
}

bool NMHomeViewController::currentPageIsEmpty()
{
    NMNummobookTableView *table = currentTableView();
    return !table || table->dataList().empty();
}

void NMHomeViewController::layoutIntroGuides()
{
    NMIntroGuideManager::layoutIntroGuideIfNeedWithViewController(this, NMIntroGuideManager::Home, introGuideFrames());
    // The pull tip belongs to an empty page (a quick entry may have filled it meanwhile).
    if (!currentPageIsEmpty())
        return;
    NMIntroGuideManager::layoutDragDownOperationGuideIfNeedInView(
        recycleView_, [this](NMIntroGuideManager::ScrollHandler handler) {
            // Scroll offsets of the current page go to the guide's handler.
            recycleView_->setCurrentScrollViewDidScroll([handler](QWidget *scrollView) {
                if (auto *scroll = qobject_cast<NMScrollView *>(scrollView))
                    handler(scroll->contentOffset().y());
            });
        });
}

void NMHomeViewController::quickEntryRequested()
{
    // During the entrance the request waits, because the entrance completion calls
    // presentCalculatorIfNeeded itself.
    if (!awaitingEntrance_)
        presentCalculatorIfNeeded();
}

void NMHomeViewController::presentCalculatorIfNeeded()
{
    auto &global = NMGobalModel::sharedInstance();
    // During the first sync the request stays pending.
    if (global.isFirstSyncing())
        return;
    // When another screen is on top the request is dropped, and any typed-ahead entry is
    // cancelled.
    if (currentViewController() != this) {
        if (global.lastShortcutItemType() == 1)
            NMEntryTypeAhead::cancel();
        global.setLastShortcutItemType(0);
        return;
    }
    if (global.lastShortcutItemType() != 1)
        return;
    // Never behind an alert, where it would take keys the user means for the alert: it opens
    // once the alert has gone.
    if (PopupController *alert = PopupController::topmostIn(view()->window())) {
        // Retried on the next pass of the event loop after the alert closes, through
        // quickEntryRequested, which again waits while the entrance runs.
        connect(alert, &PopupController::didDismiss, this,
                [this] { QTimer::singleShot(0, this, [this] { quickEntryRequested(); }); });
        return;
    }
    // The request is used up before the pull starts, so it runs only once.
    global.setLastShortcutItemType(0);
    if (NMNummobookTableView *table = currentTableView()) {
        // The page is scrolled to the top before its pull header starts refreshing.
        table->setContentOffset({0, 0});
        if (table->nm_header())
            table->nm_header()->beginRefreshing();
    }
}

// ---- Theme and day changes

void NMHomeViewController::themeChanging()
{
    if (!headerView_)
        return;
    QWidget *v = view();
    const bool night = ThemeManager::sharedInstance().isNight();
    const QColor home = dk_homeBackgroundColor().current();
    QImage image;
    if (NMUserDefaults::haveSetCustomThemeImage() && !night)
        image = NMGobalModel::sharedInstance().customImage();
    // The entrance sets the colours itself when it opens the mouth.
    const bool entering = NMCashierReceiptView::isAnimating() && isFirstShow_;
    if (!image.isNull()) {
        if (!entering) {
            setBackground(headerView_, Qt::transparent);
            cashierReceiptView_->setBackgroundColor(Qt::transparent);
        }
        // Centred and covering the view at the window's pixel ratio; it follows the view's size.
        auto *bg = qobject_cast<NMCoverImageView *>(customThemeBGImageView_.data());
        // Created once and kept below the other children; later calls only swap its image.
        if (!bg) {
            bg = new NMCoverImageView(v);
            bg->setObjectName(QStringLiteral("customThemeBGImageView"));
            bg->setGeometry(v->rect());
            bg->lower();
            bg->show();
            customThemeBGImageView_ = bg;
        }
        bg->setImage(image);
        nm_updateContextAnimation(bg, QStringLiteral("fade"), {}, 0.5);
    } else {
        // Deleting through the guarded pointer also sets it to null, and deleting null does
        // nothing.
        delete customThemeBGImageView_;
        if (!entering) {
            setBackground(headerView_, home);
            cashierReceiptView_->setBackgroundColor(home);
        }
    }
    if (!entering)
        setBackground(v, home);
}

void NMHomeViewController::checkSignificantTimeChange()
{
    // A change of the system time zone (or of the clock) can move today without a midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    // Any of three changes counts: the date, the UTC offset or the zone id.
    const bool changed = now.date() != shownToday_ || now.offsetFromUtc() != shownOffset_ || zone != shownZone_;
    // A change seen before anything was recorded only starts the timer.
    if (changed && shownToday_.isValid())
        dayChanged();
    else if (changed)
        scheduleDayChange();
}

void NMHomeViewController::scheduleDayChange()
{
    const QDateTime now = QDateTime::currentDateTime();
    shownToday_ = now.date();
    shownOffset_ = now.offsetFromUtc();
    shownZone_ = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    const QDateTime next = NMDateUtil::nm_dateOfdayStart(NMDateUtil::nm_date(now, 1));
    // Fires half a second after the next day starts, held between 1 s and 25 h. For example, at
    // 23:59:59.000 it waits 1500 ms.
    midnight_.start(int(std::clamp<qint64>(now.msecsTo(next) + 500, 1000, 86400000 + 3600000)));
}

void NMHomeViewController::dayChanged()
{
    // Clears a cached custom date and selects the new today before the pages are rebuilt.
    NMCacheManager::sharedInstance().setObject(QVariant(), NMCacheManager::customeDateCacheKey());
    NMGobalModel::sharedInstance().setSelectedDay(QDateTime::currentDateTime());
    _reloadData();
    if (calendar_)
        calendar_->reloadCalendar();
    // Starts the timer for the following midnight and records the new day.
    scheduleDayChange();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kNMDayDidChangeNotification));
}

} // namespace nm
