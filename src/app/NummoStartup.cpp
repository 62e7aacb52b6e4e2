#include "NummoStartup.h"

#include "NMCashierReceiptView.h"
#include "NMHomeViewController.h"

namespace nm {

void registerFeatureScreens() {}

std::unique_ptr<AppDelegate> makeAppDelegate()
{
    registerFeatureScreens();
    AppDelegate::Hooks hooks;
    hooks.makeRootViewController = [] { return new NMHomeViewController; };
    hooks.presentPendingQuickEntry = [](ViewController *root) {
        // During the entrance the home screen reads the request itself when it ends.
        if (auto *home = qobject_cast<NMHomeViewController *>(root); home && !NMCashierReceiptView::isAnimating())
            home->presentCalculatorIfNeeded();
    };
    return std::make_unique<AppDelegate>(std::move(hooks));
}

} // namespace nm
