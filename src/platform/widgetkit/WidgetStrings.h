#pragma once
// The widget programs' own string tables ("Widgets.strings" of the five languages, built in as
// :/widgets/<id>.lproj/Widgets.strings), read in the device language. A key without a text
// shows as the key. Safe from any thread.

#include <QString>

namespace nm {

class WidgetStrings {
public:
    WidgetStrings() = delete;

    static QString text(const QString &key);
    // The resource path of a language's table.
    static QString tablePath(const QString &folderId);
    // Uses the table of folderId instead of the device language; empty restores it.
    static void setLanguageForTesting(const QString &folderId);
};

} // namespace nm
