#pragma once
// Asks the widget programs to reload: a reload request is a counter in the app-group suite
// under "nm_widgetReloadRequestKey", which the widget programs watch through the file.

#include <QString>
#include <QtGlobal>

namespace nm {

inline constexpr const char *kWidgetReloadRequestKey = "nm_widgetReloadRequestKey";

class WidgetKitHelper {
public:
    // Writes a new request value (a batch of its own, after every batch handed over before).
    static void reloadAllWidgets();
    // How many requests this process has written.
    static quint64 requestCount();
};

} // namespace nm
