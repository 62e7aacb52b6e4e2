#pragma once
// The statistics screen: the first load behind the loading overlay; with no record at all
// the empty face and only the back button; otherwise the sub-tag toggle, the pie panel with
// the ranking, and once per install the statistics guide. The back button, Escape and the
// drag-down dismissal close it. The period picker opens in a bottom sheet, one at a time; its
// answer becomes the pie panel's custom period. Stored changes of records and categories made
// elsewhere (the sync engine) load the figures again.

#include "FlatGlyphButton.h"
#include "NMBaseController.h"
#include "NMPresentDismissProtocol.h"
#include "NMStatistcPieChartDisplayView.h"
#include "NMStatisticLoadingView.h"
#include "NMSubCategoryButton.h"
#include "PopupController.h"

#include <QPointer>
#include <QVariantMap>

class NMStatsDataSource;

class NMStatisticController : public nm::NMBaseController, public nm::NMPresentDismissProtocol {
    Q_OBJECT
public:
    static constexpr const char *kScreenName = "NMStatisticController";
    // Registers the screen with NMScreenRegistry.
    static void registerScreen();

    explicit NMStatisticController(QObject *parent = nullptr);

    NMStatsDataSource *dataSource();
    NMStatistcPieChartDisplayView *pieChartView();
    NMStatisticLoadingView *loadingView();
    NMSubCategoryButton *subCategoryButton() const { return subCategoryButton_; }
    nm::FlatGlyphButton *backButton() const { return backButton_; }
    nm::PopupController *popupController() const { return popupController_; }
    bool isLoaded() const { return isLoaded_; }

    QWidget *getBackButton() override;
    QWidget *fadeOutBackItem() override;
    bool escapePressed() override;

    void backAction();
    void subCategoryButtonAction();
    void customeTimeButtonAction();
    void showDatePicker();
    // The five values of the picker's confirmation as the stored period (empty when incomplete).
    static QVariantMap customDataFromPicker(const QDateTime &date, const QDateTime &endDate, const QDateTime &begin,
                                            const QDateTime &end, const QString &format);
    void updateLayout();

protected:
    void setupSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chartInit();
    void addMenuButtons();
    // A widget's frame in the view's coordinates, where the first-run guide's marks are.
    QRectF guideFrame(const QWidget *widget);
    void bringMenuItemsToFront();
    void didLoad(bool hasRecords);
    // Loads the figures again after a stored change; false while the first load runs.
    bool bookDidChange();

    QPointer<nm::FlatGlyphButton> backButton_;
    QPointer<NMSubCategoryButton> subCategoryButton_;
    NMStatsDataSource *dataSource_ = nullptr;
    QPointer<NMStatistcPieChartDisplayView> pieChartView_;
    QPointer<NMStatisticLoadingView> loadingView_;
    QPointer<nm::PopupController> popupController_;
    bool isLoaded_ = false;
    bool loadStarted_ = false;
    bool reloading_ = false;
};
