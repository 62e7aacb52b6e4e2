#pragma once
// The navigation helpers every screen uses: find the screen the user sees, open the main
// screens with their transitions, go back, and give a screen its own bar and title.

#include "ViewController.h"

#include <QVariant>
#include <functional>

class QLabel;

namespace nm {

// The screen the user sees: from the key window's root through presented screens and the tops
// of navigation stacks.
ViewController *currentViewController();

void nm_pushViewController(ViewController *self, ViewController *controller, bool animated);
void pushDetailBudgetViewController(ViewController *self, ViewController *controller);
void pushSettingViewController(ViewController *self);
void presentCalculatorControllerWithRecord(ViewController *self, const QVariant &record, QWidget *topView,
                                           QWidget *bottomView, bool animated, std::function<void()> completion);
void presentCalculatorControllerFromFDCWithRecord(ViewController *self, const QVariant &record,
                                                  const QVariant &cellRecord, bool animated,
                                                  std::function<void()> completion);
void presentStatisticController(ViewController *self);
void presentBudgetController(ViewController *self);
void pushDetailControllerWithLayout(ViewController *self, const QVariant &layout, const QVariant &model,
                                    std::function<void()> completion);

// Pops when the stack holds more than one screen, else dismisses a presented screen.
void nm_popAction(ViewController *self);

// The screen's own bar (made once) and its centred title.
QWidget *nm_navBar(ViewController *self);
QLabel *nm_titleLabel(ViewController *self);
void nm_setTitle(ViewController *self, const QString &title);
bool nm_shouldAdjustMarginTop(ViewController *self);
void addBackgroundColorViewToTopSafeArea(ViewController *self);

} // namespace nm
