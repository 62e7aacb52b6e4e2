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
// window closed, every database connection closed, so that it can start again. A check of the
// book still running is stopped (the book stays as it is). A book the user chose to replace
// after it was found damaged moves aside here, a new one in its place: true then (the program
// starts again on it); when it cannot be moved, an alert says why.
bool closeApp(std::unique_ptr<AppDelegate> &delegate);
// The end of the process: closeApp, then every worker thread, the sound backend and the
// settings files (written) are stopped in order. Called after the event loop ends, while the
// application object still exists; nothing of the app runs at static destruction. What
// closeApp returned.
bool shutdownApp(std::unique_ptr<AppDelegate> &delegate);
// The sync engine's alert: one themed alert inside the window of the current screen; asked
// again while one shows, it shows nothing more.
void showSyncAlert(const QString &title, const QString &message, const QString &button);

} // namespace nm
