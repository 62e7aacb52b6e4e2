#pragma once
// The phone entry screen: the calculator screen (drawer, grid, amount) fills the top, the number
// pad the bottom (NMKeepAccountsBaseController does the rest). On top of the shared behaviour it
// clicks on every key and plays the coin sound after a save, ticks on the drawer's buttons, shows
// the first-run guide, tints its background with the direction, recolours with the interface
// style and closes on a fast drag to the right.
//
// Opened by the navigation helpers through NMScreenRegistry ("NMKeepAccountsController", with
// the day object under "record" and, for an edit, the record under "cellRecord");
// registerScreen() installs that maker.

#include "NMKeepAccountsBaseController.h"

namespace nm {
class PanGestureRecognizer;
}

class NMKeepAccountsController : public NMKeepAccountsBaseController {
    Q_OBJECT
public:
    static constexpr const char *kScreenName = "NMKeepAccountsController";
    // Registers the maker with NMScreenRegistry.
    static void registerScreen();

    explicit NMKeepAccountsController(QObject *parent = nullptr);

    void userInterfaceStyleDidChange(bool light) override;

protected:
    void setupSubviews() override;
    void layoutViews() override;
    QSizeF popupContentSize(qreal offsetTop) override;
    void keyWasTaken() override;
    void recordWasStored() override;
    void drawerControlTapped() override;
    void directionDidChange(bool income) override;
    void didAppearFirstTime() override;

private:
    void showIntroGuideIfNeeded();

    nm::PanGestureRecognizer *pan_ = nullptr;
};
