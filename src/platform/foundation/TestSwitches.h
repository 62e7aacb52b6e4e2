#pragma once
// Switches the tests set in the environment of a program they run (a fault file for the cloud
// layer, steps for the window). Only a program made for the tests reads them: it allows them
// before anything else runs; the program users get never does, so there they read as unset.

#include <QString>

namespace nm::TestSwitches {

// Called first thing by test programs and the test build of the app (false: a test's look at
// a program that does not allow them).
void allow(bool on = true);
bool allowed();
// The variable's value when test switches are allowed; empty otherwise.
QString value(const char *variable);

} // namespace nm::TestSwitches
