#pragma once
// The program's start: the feature screens registered with the screen registry and the
// application delegate with the hooks that reach the home screen.

#include "AppDelegate.h"

#include <memory>

namespace nm {

// Registers the screens the features provide (once per process; again after a registry reset).
void registerFeatureScreens();
// The delegate whose root screen is a new home screen.
std::unique_ptr<AppDelegate> makeAppDelegate();
// Ends an app started in this process as a quit would: pending widget figures written, the
// window closed, every database connection closed, so that it can start again.
void closeApp(std::unique_ptr<AppDelegate> &delegate);

} // namespace nm
