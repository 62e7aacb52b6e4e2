#pragma once
// The home screen: one day per page of an endless pager, the day's records newest first, and
// the header with the day and its balance. It is the one subscriber of the shared day store:
// a store action is noted and applied to the rows the next time the screen shows (after the
// entry or detail screen has gone). Stored changes from elsewhere (the sync engine) are
// followed too: once home is on top and still, the page shown is read again when its records
// differ from the rows, and the week chart and the budget button are redrawn.
//
// Pages: page n shows the calendar day today + n at the current time of day (dayCount is the
// page of the day shown); records lie from 2018-01-01 up to 2119-01-01, and paging beyond
// shows "date_outof_bounds" and stays.

#include "NMBaseController.h"
#include "NMNummoModel.h"
#include "NMRecordStore.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace nm {

class NMBookChangeMonitor;
class NMBottomMenuBar;
class NMCalendarPickerController;
class NMCashierReceiptView;
class NMHomeHeaderView;
class NMMotionManager;
class NMHomeViewProxy;
class NMNummobookTableView;
class NMRecycleView;

class NMHomeViewController : public NMBaseController {
    Q_OBJECT
public:
    // The pending change of the day shown (set by the store subscription).
    enum UpdateType { None = 0, Insert = 1, Delete = 2, Update = 3, OtherDayInsert = 4, MovedToOtherDay = 5 };
    static constexpr int kPageCount = 300;
    // A toggle's user info may carry, under "completion", a block called with its "index" and
    // the store's day object.
    using ToggleCompletion = std::function<void(int index, const std::optional<NMNummoModel> &day)>;

    explicit NMHomeViewController(QObject *parent = nullptr);
    ~NMHomeViewController() override;

    void setupSubviews() override;
    void setupDefaultData() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Brings the page shown up to date (pending store change, relative times).
    void refresh();
    // Back to today with every page rebuilt / the same day rebuilt.
    void _reloadData();
    void updatedACategory();
    void doubleTapDay() { _reloadData(); }
    qreal heighForHeader() const;

    // Day flow.
    int dayCount() const { return dayCount_; }
    QDateTime dateWithIndex(int index) const;
    bool indexInBounds(int index) const;
    std::optional<NMNummoModel> cacheModelWithIndex(int index);
    void updateDataListAndReloadTable();
    void updateTableStatus();
    NMNummobookTableView *createATableView();
    UpdateType pendingUpdateType() const { return pendingType_; }
    // Jumps by calendar days from the day shown to date's day.
    void jumpToDate(const QDateTime &date);
    // Reloads the page shown from the database (rows and header).
    void reloadCurrentPage();
    // Follows a stored change made elsewhere; false while home is covered or moving (the
    // monitor offers it again).
    bool bookDidChange(bool categoriesChanged);
    // Whether the rows of the page shown are the day's stored live records.
    bool currentPageMatchesStore();
    NMBookChangeMonitor *bookMonitor() const { return bookMonitor_; }

    // Record entry for the day shown (the pull-down's action), and the pending quick entry.
    void presentCalculatorForShownDay();
    void presentCalculatorIfNeeded();
    // A quick-entry request ("New", the today widget) has just been made: it is acted on now,
    // or, while an entrance has not reached its completion, by that completion.
    void quickEntryRequested();
    // An entrance (the first, or the one after the lock) has not yet reached its completion.
    bool isAwaitingEntrance() const { return awaitingEntrance_; }
    // The first-run guide of the home screen and the drag-down tip (after the entrance; the tip
    // only over an empty page).
    void layoutIntroGuides();
    // Whether the page shown has no record.
    bool currentPageIsEmpty();
    bool fromKeepAccount() const { return fromKeepAccount_; }

    // The bottom bar's actions: the calendar drops down over the header with the day shown.
    void calendar();
    // The drop-down month calendar, made on first use.
    NMCalendarPickerController *calendarPicker();
    bool calendarIsShowing() const;
    void statistic();
    void budget();
    // Shake detection on (after 1 s) and off; Ctrl+Shift+S stands for a shake.
    void startAccelerometer();
    void stopAccelerometer();
    NMMotionManager *motionManager() const { return motionManager_.get(); }
    // Closes or reopens the receipt's mouth (record entry opening and closing).
    void showOrHideMouth(bool show, bool animated);
    void prepareSubviewsForEntranceAnimiation();
    void prepareSubviewsForPasscode();
    bool isFirstShow() const { return isFirstShow_; }

    NMRecordStore &store() const { return NMRecordStore::sharedInstance(); }
    NMHomeHeaderView *headerView() const { return headerView_; }
    // The custom picture behind the home while one shows by day, else null.
    QWidget *customThemeBGImageView() const { return customThemeBGImageView_; }
    NMCashierReceiptView *cashierReceiptView() const { return cashierReceiptView_; }
    NMRecycleView *recycleView() const { return recycleView_; }
    NMHomeViewProxy *proxy() const { return proxy_; }
    NMBottomMenuBar *bottomMenuBar() const { return bottomMenuBar_; }
    NMNummobookTableView *currentTableView() const;

    // The theme of the home colour or the custom background.
    void themeChanging();
    // Pad window turned: header, receipt and pager laid out again for the window's size (its
    // plain resizes take the same path through the view's resize).
    void orientationDidChange();
    // Goes back to today when the date, the UTC offset or the system time zone changed since
    // the pages were counted (checked every 30 s and on becoming active; midnight has its timer).
    void checkSignificantTimeChange();

    // Whether the first page exchange of the process has happened (it plays no sweep sound).
    static void resetFirstExchangeForTesting();
    // The current moment the pages are counted from (tests set a fixed one; empty = real).
    static void setNowForTesting(std::function<QDateTime()> now);
    static QDateTime now();
    // Run once each entrance has ended (the app starts the sync engine there).
    static void setEntranceEndedHandler(std::function<void()> handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutSubviews();
    // Window coordinates of the five controls the home's first-run guide points at.
    QList<QRectF> introGuideFrames();
    void relayoutIntroGuide();
    void moveHeader(double top, bool spring);
    void subscribeToStore();
    void observeNotifications();
    void onStoreAction(const StoreAction &action);
    void scheduleDayChange();
    void dayChanged();
    void presentCalculatorForTable(NMNummobookTableView *table);

    int dayCount_ = 0;
    bool isFirstShow_ = true;
    bool awaitingEntrance_ = true;
    bool fromKeepAccount_ = false;
    bool guidesPending_ = false;
    UpdateType pendingType_ = None;
    int pendingCount_ = 0;
    QString pendingRecord_;
    NMRecordStore::Subscription subscription_;
    NMBookChangeMonitor *bookMonitor_ = nullptr;
    NMHomeHeaderView *headerView_ = nullptr;
    NMCashierReceiptView *cashierReceiptView_ = nullptr;
    NMRecycleView *recycleView_ = nullptr;
    NMHomeViewProxy *proxy_ = nullptr;
    NMBottomMenuBar *bottomMenuBar_ = nullptr;
    std::unique_ptr<NMMotionManager> motionManager_;
    quint64 accelerometerStart_ = 0;
    QPointer<QWidget> customThemeBGImageView_;
    NMCalendarPickerController *calendar_ = nullptr;
    double headerTop_ = 0; // below the calendar while it shows
    QTimer midnight_;
    QTimer timeZoneWatch_;
    QDate shownToday_;
    int shownOffset_ = 0;
    QString shownZone_;
};

} // namespace nm

Q_DECLARE_METATYPE(nm::NMHomeViewController::ToggleCompletion)
