/*
 * Drives the statistics screen from first appearance to close. viewWillAppear shows the loading
 * overlay, viewDidAppear starts one asynchronous load, and didLoad then either builds the sub-tag
 * toggle, pie panel and guide, or shows the empty face. The flags loadStarted_, isLoaded_ and
 * reloading_ decide whether a stored change in the book reloads the figures, so that no reload
 * starts before or during a load. Widgets are created lazily by their accessors and held through
 * QPointer. Callbacks capture a QPointer to the controller, so a load or picker answer arriving
 * after the screen is gone does nothing. The view's resize, caught by the event filter, lays out
 * the buttons and panels again.
 */
#include "NMStatisticController.h"
#include "NMBookChangeMonitor.h"
#include "NMSingleRecordModel.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "NMBasePresentNavController.h"
#include "FeedbackExtensions.h"
#include "FlatGlyphButton.h"
#include "NMCacheManager.h"
#include "NMDatePickerController.h"
#include "NMIntroGuideManager.h"
#include "NMScreenRegistry.h"
#include "NMStatistcPieChartDisplayView.h"
#include "NMStatisticLoadingView.h"
#include "NMStatisticPieChartView.h"
#include "NMStaticSegment.h"
#include "NMStatsDataSource.h"
#include "NMSubCategoryButton.h"
#include "NMUsefulUtil.h"
#include "PickerSetters.h"
#include "PieChartView.h"
#include "PopupController.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"

#include <QEvent>

using namespace nm;

void NMStatisticController::registerScreen()
{
    // The factory ignores its parameter map and returns a new controller on each call.
    NMScreenRegistry::registerScreen(QString::fromLatin1(kScreenName),
                                     [](const QVariantMap &) -> ViewController * { return new NMStatisticController; });
}

NMStatisticController::NMStatisticController(QObject *parent) : NMBaseController(parent)
{
    // The monitor is parented to the controller and watches stored records and categories. Each
    // change it reports goes through bookDidChange, whose result is returned to the monitor.
    auto *monitor = new nm::NMBookChangeMonitor({&NMSingleRecordModel::schema(), &NMCategoryModel::schema()}, this);
    monitor->setHandler([this](const nm::NMBookChangeMonitor::Change &) { return bookDidChange(); });
}

NMStatsDataSource *NMStatisticController::dataSource()
{
    // Created on first use and parented to the controller; the display view gets this same
    // instance in chartInit.
    if (!dataSource_)
        dataSource_ = new NMStatsDataSource(this);
    return dataSource_;
}

NMStatistcPieChartDisplayView *NMStatisticController::pieChartView()
{
    if (!pieChartView_) {
        // Starts hidden at the view's full size; chartInit later places it below the top inset and
        // shows it.
        pieChartView_ = new NMStatistcPieChartDisplayView(view());
        pieChartView_->setGeometry(view()->rect());
        pieChartView_->hide();
        QPointer<NMStatisticController> weak(this);
        // Only mode 0 opens the period picker; other modes are ignored here.
        pieChartView_->pieChartView()->showDatePickerHandler = [weak](int mode) {
            if (weak && mode == 0)
                weak->customeTimeButtonAction();
        };
    }
    return pieChartView_;
}

NMStatisticLoadingView *NMStatisticController::loadingView()
{
    if (!loadingView_) {
        loadingView_ = new NMStatisticLoadingView(view());
        loadingView_->setGeometry(view()->rect());
    }
    return loadingView_;
}

QWidget *NMStatisticController::getBackButton() { return backButton_; }
QWidget *NMStatisticController::fadeOutBackItem() { return backButton_; }

void NMStatisticController::setupSubviews()
{
    QWidget *v = view();
    dk_setBackgroundColorPicker(v, ColorPicker(Qt::white, nm_greenBackgroundColor_night()));
    QPointer<NMStatisticController> weak(this);
    const ThemeVersion version = ThemeManager::sharedInstance().themeVersion();
    // A 20×20 glyph button; updateLayout places it in the top-right corner.
    backButton_ = nm_flatButtonWithTarget(
        [weak] {
            if (weak)
                weak->backAction();
        },
        QRect(0, 0, 20, 20), FlatGlyphButton::DownChevron, FlatGlyphButton::Rounded, dk_circleIconColor().color(version),
        Qt::black, v);
    dk_setColorPicker(backButton_, "roundBackgroundColor", dk_circleBtnBgColor());
    backButton_->setCursor(Qt::PointingHandCursor);
    // Lets eventFilter see the view's resizes so that updateLayout runs on each one.
    v->installEventFilter(this);
    updateLayout();
}

void NMStatisticController::viewWillAppear(bool animated)
{
    NMBaseController::viewWillAppear(animated);
    // On later appearances, once a load has started or finished, the overlay is not shown again.
    if (isLoaded_ || loadStarted_)
        return;
    loadingView()->setGeometry(view()->rect());
    loadingView()->show();
    loadingView()->start();
}

void NMStatisticController::viewDidAppear(bool animated)
{
    NMBaseController::viewDidAppear(animated);
    if (isLoaded_ || loadStarted_)
        return;
    // Set before the load starts, so a second appearance or a book change during the load does not
    // start another load.
    loadStarted_ = true;
    QPointer<NMStatisticController> weak(this);
    dataSource()->asyncLoadData([weak](bool any) {
        if (weak)
            weak->didLoad(any);
    });
    // The loading overlay is created after the back button as a sibling, so it is raised here to
    // stay clickable above it.
    bringMenuItemsToFront();
}

bool NMStatisticController::bookDidChange()
{
    // A change before the first load has started needs no work, because that load reads the book
    // as it is then.
    if (!loadStarted_)
        return true; // the first load reads the book as it is then
    // Returns false while the first load or a background reload is still running.
    if (!isLoaded_ || reloading_)
        return false;
    // While the chart is showing, the display view reloads its own figures.
    if (pieChartView_ && pieChartView_->isVisible()) {
        pieChartView_->reloadChart();
        return true;
    }
    // The empty face: records may have arrived.
    reloading_ = true;
    QPointer<NMStatisticController> weak(this);
    dataSource()->asyncLoadData([weak](bool any) {
        if (!weak)
            return;
        // Cleared before didLoad, so that changes arriving after this reload are handled again.
        weak->reloading_ = false;
        if (any)
            weak->didLoad(true);
    });
    return true;
}

void NMStatisticController::didLoad(bool hasRecords)
{
    if (hasRecords) {
        // addMenuButtons returns early if the toggle already exists, so a second didLoad after the
        // empty face adds no second toggle.
        addMenuButtons();
        // chartInit reads the toggle's state, so the toggle must exist before this call.
        chartInit();
        pieChartView()->reloadChart();
        loadingView()->end();
        loadingView()->hide();
        updateLayout();
        // The guide points at the toggle, the pie, the segment and the ranking card.
        NMStatistcPieChartDisplayView *display = pieChartView();
        NMStatisticPieChartView *panel = display->pieChartView();
        // The guide's marks in order: the sub-tag toggle, the pie, the period segment, then the
        // ranking card's band added below.
        QList<QRectF> frames{guideFrame(subCategoryButton_), guideFrame(panel->pieView()),
                             guideFrame(panel->dateView())};
        const QRectF card = guideFrame(display->infoView());
        // A 44-high band that starts 20 below the top of the ranking card and spans its full
        // width.
        frames << QRectF(card.x(), card.y() + 20, card.width(), 44);
        NMIntroGuideManager::layoutIntroGuideIfNeedWithViewController(this, NMIntroGuideManager::Static, frames);
    } else {
        loadingView()->empty();
    }
    // Set in both branches, so bookDidChange can reload from the empty face as well as from the
    // chart.
    isLoaded_ = true;
}

// mapTo needs the widget to be a descendant of view(); the toggle and the pie panel both are.
QRectF NMStatisticController::guideFrame(const QWidget *widget)
{
    // The guide covers the screen's view: its marks are in the view's coordinates.
    return QRectF(widget->mapTo(view(), QPoint()), QSizeF(widget->size()));
}

void NMStatisticController::addMenuButtons()
{
    if (subCategoryButton_)
        return;
    subCategoryButton_ = new NMSubCategoryButton(view());
    subCategoryButton_->resize(34, 34);
    // Any valid cached value means the toggle is on. subCategoryButtonAction clears the key by
    // storing an invalid QVariant.
    subCategoryButton_->setSelected(
        NMCacheManager::sharedInstance().objectForKey(NMCacheManager::statEnableSubTagsCacheKey()).isValid());
    connect(subCategoryButton_, &QAbstractButton::clicked, this, &NMStatisticController::subCategoryButtonAction);
    subCategoryButton_->show();
}

void NMStatisticController::chartInit()
{
    // Sub-tags are enabled only when the toggle exists and is selected; before addMenuButtons they
    // are off.
    dataSource()->setEnableSubTags(subCategoryButton_ && subCategoryButton_->isSelected());
    NMStatistcPieChartDisplayView *display = pieChartView();
    display->dataSource = dataSource();
    const int top = NMUsefulUtil::nm_safeAresInsetsTop();
    // Full width, starting below the top safe-area inset; updateLayout uses the whole view in
    // landscape instead.
    display->setGeometry(0, top, view()->width(), view()->height() - top);
    display->show();
    // Runs after the data source and geometry are set, so the display view builds from both.
    display->chartInit();
    bringMenuItemsToFront();
}

void NMStatisticController::bringMenuItemsToFront()
{
    if (backButton_)
        backButton_->raise();
    if (subCategoryButton_)
        subCategoryButton_->raise();
}

void NMStatisticController::updateLayout()
{
    QWidget *v = view();
    const int top = NMUsefulUtil::nm_safeAresInsetsTop();
    const bool landscape = NMBasePresentNavController::nm_isLandScape();
    // The fallback width of 20 matches the back button's 20×20 frame.
    const int back = backButton_ ? backButton_->width() : 20;
    if (backButton_)
        backButton_->move(v->width() - 15 - back, top + 5);
    if (subCategoryButton_) {
        // Centred on the back button: under it when wide, left of it otherwise.
        const QRect b = backButton_->geometry();
        // For a 20×20 back button, (20 - 34) / 2 = -7, so the 34-point toggle is centred on it. In
        // landscape it sits 10 below the button, because QRect::bottom is y + h - 1. In portrait
        // it sits at x = b.x - 49, leaving a 15 gap to the button.
        if (landscape)
            subCategoryButton_->move(b.x() + (b.width() - 34) / 2, b.bottom() + 1 + 10);
        else
            subCategoryButton_->move(b.x() - 15 - 34, b.y() + (b.height() - 34) / 2);
    }
    // Only while the chart is visible, so the empty face leaves the hidden panel alone.
    if (pieChartView_ && pieChartView_->isVisible()) {
        if (landscape)
            pieChartView_->setGeometry(v->rect());
        else
            pieChartView_->setGeometry(0, top, v->width(), v->height() - top);
    }
    if (loadingView_)
        loadingView_->setGeometry(v->rect());
}

void NMStatisticController::backAction()
{
    nm_popFeedback();
    nm_popAction(this);
}

bool NMStatisticController::escapePressed()
{
    // While a sheet is open, Escape is not consumed here and returns false.
    if (popupController_)
        return false;
    backAction();
    return true;
}

void NMStatisticController::subCategoryButtonAction()
{
    nm_peekFeedback();
    const bool selected = !subCategoryButton_->isSelected();
    subCategoryButton_->setSelected(selected);
    // Stores true or an invalid value, matching the isValid test in addMenuButtons.
    if (selected)
        NMCacheManager::sharedInstance().setObject(true, NMCacheManager::statEnableSubTagsCacheKey());
    else
        NMCacheManager::sharedInstance().setObject(QVariant(), NMCacheManager::statEnableSubTagsCacheKey());
    dataSource()->setEnableSubTags(selected);
    // The open detail list is slid out first, so it does not show rows from the previous grouping.
    pieChartView()->showOrHideCategoryDetailView(false);
    pieChartView()->reloadChart();
}

void NMStatisticController::customeTimeButtonAction()
{
    // Allows one sheet at a time; popupController_ is cleared when the sheet starts to dismiss.
    if (popupController_)
        return;
    showDatePicker();
}

QVariantMap NMStatisticController::customDataFromPicker(const QDateTime &date, const QDateTime &endDate,
                                                        const QDateTime &begin, const QDateTime &end,
                                                        const QString &format)
{
    // An incomplete answer gives an empty map, which the confirm handler ignores.
    if (!date.isValid() || !begin.isValid() || !end.isValid() || format.isEmpty())
        return {};
    // A range is stored under fromDate and endDate; a single period is stored under date. Both
    // also store format, beginTime and endTime.
    if (endDate.isValid())
        return {{QStringLiteral("fromDate"), date}, {QStringLiteral("endDate"), endDate}, {QStringLiteral("format"), format},
                {QStringLiteral("beginTime"), begin}, {QStringLiteral("endTime"), end}};
    return {{QStringLiteral("date"), date}, {QStringLiteral("format"), format}, {QStringLiteral("beginTime"), begin},
            {QStringLiteral("endTime"), end}};
}

void NMStatisticController::showDatePicker()
{
    auto *picker = new NMDatePickerController;
    // Reads only the "date" key, so after a range or with no stored period the picker gets an
    // invalid date.
    picker->setDate(pieChartView()->customDateData().value(QStringLiteral("date")).toDateTime());
    QPointer<NMStatisticController> weak(this);
    picker->dismissHandler = [weak] {
        if (weak && weak->popupController_)
            weak->popupController_->dismiss();
    };
    picker->didConfirmDateHandler = [weak](const QDateTime &date, const QDateTime &endDate, const QDateTime &begin,
                                           const QDateTime &end, const QString &format) {
        if (!weak)
            return;
        const QVariantMap data = customDataFromPicker(date, endDate, begin, end, format);
        if (!data.isEmpty())
            weak->pieChartView()->updateDateWithDateData(data);
    };
    auto *popup = new PopupController(picker);
    popup->setStyle(PopupController::Style::BottomSheet);
    popup->setCornerRadius(20);
    popup->setContainerBackgroundColorPicker(dk_popupBackgroundColor());
    // The title follows a theme change while the sheet is open.
    popup->setTitleColorPicker(ColorPicker(QColor(0x21, 0x21, 0x21), QColor(Qt::white)));
    // Clears the pointer when the sheet starts to dismiss, so the next tap can open a sheet and
    // Escape works again.
    connect(popup, &PopupController::willDismiss, this, [weak] {
        if (weak)
            weak->popupController_ = nullptr;
    });
    // Presents over the current top controller if there is one, otherwise over this screen.
    ViewController *top = currentViewController();
    popup->presentInViewController(top ? top : this);
    popupController_ = popup;
    nm_peekFeedback();
}

bool NMStatisticController::eventFilter(QObject *watched, QEvent *event)
{
    // Reacts only to resizes of this screen's own loaded view; every event is still passed on to
    // the base class.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        updateLayout();
    return NMBaseController::eventFilter(watched, event);
}
