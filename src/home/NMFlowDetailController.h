#pragma once
// The record detail screen: a tapped home row's record full screen in the detail card, with
// delete (after a confirmation in a circle menu), edit (the entry screen, rising out of the
// card), back (the cancel button or Escape) and a click on the photo, which opens it in the
// photo browser (when one is registered). It follows the stored record: a change
// re-reads it and redraws the card; its removal (for good, or flagged deleted by sync) closes
// what the screen presented, lets the day store drop it, closes the screen and says so.
//
// Opened by the navigation helpers through NMScreenRegistry ("NMFlowDetailController", with
// the row's layout under "layout" and the page's day object under "model"); registerScreen()
// installs that maker and the shared "NMHomeDetailToggleTransition".
//
// Once it starts to delete or close, or while a screen it presented shows, it takes no input.

#include "NMBaseController.h"
#include "NMCircleMenu.h"
#include "NMHomeFlowCellLayout.h"
#include "NMNummoModel.h"
#include "NMPhotoBrowser.h"
#include "NotificationToken.h"

#include <QPointer>
#include <optional>

namespace nm {

class NMFlowDetailContentView;

class NMFlowDetailController : public NMBaseController {
    Q_OBJECT
public:
    static constexpr const char *kScreenName = "NMFlowDetailController";
    static void registerScreen();

    explicit NMFlowDetailController(QObject *parent = nullptr);
    ~NMFlowDetailController() override;

    // The tapped row's layout; its model is the record shown (re-read after every change).
    const NMHomeFlowCellLayoutPtr &layout() const { return layout_; }
    void setLayout(const NMHomeFlowCellLayoutPtr &layout);
    // The day object of the page the row belongs to.
    const std::optional<NMNummoModel> &model() const { return model_; }
    void setModel(const std::optional<NMNummoModel> &model) { model_ = model; }

    NMFlowDetailContentView *contentView();
    NMCircleMenu *circleMenu() const { return menu_; }
    bool isWatchingRecord() const { return token_.isValid(); }

    // The three buttons' actions.
    void deleteAction();
    void close();
    void edit();
    // Removes the record through the day store, tells the home transition and closes.
    void deleteRecord();
    // Opens the record's photo in the photo browser out of the card's photo view.
    void openPhoto(QWidget *photoView);
    // The browser open over the screen, null when none is.
    NMPhotoBrowser *photoBrowser() const { return browser_; }

    bool escapePressed() override;
    void userInterfaceStyleDidChange(bool light) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchRecord();
    // The card takes the record as stored; onlyWhenChanged leaves an unchanged or vanished
    // record to the watcher.
    void recordDidChange(bool onlyWhenChanged = false);
    void recordDidVanish();
    void cancelMenu();
    bool takesInput() const;
    void popWhenIdle();

    NMHomeFlowCellLayoutPtr layout_;
    std::optional<NMNummoModel> model_;
    QPointer<NMFlowDetailContentView> contentView_;
    QPointer<NMCircleMenu> menu_;
    QPointer<NMPhotoBrowser> browser_;
    db::NotificationToken token_;
    bool closing_ = false;
    bool menuChosen_ = false;
};

} // namespace nm
