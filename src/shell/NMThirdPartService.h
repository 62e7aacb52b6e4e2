#pragma once
// Starts the rating prompt and the two outside service clients (local stand-ins) once per
// process, whoever calls setup() and however often.

#include <QString>

namespace nm {

class NMThirdPartService {
public:
    static void setup();
    // Configures the rating prompt unless the user already chose to rate this version.
    static void setupRatingAlert();
    // Usage statistics first, then crash reports.
    static void setupThirdPartAssistant();

    // "nm_UserDefaultHasRatedAppKey" followed by the app's short version.
    static QString hasRatedKey();
    // The rating prompt's delegate callback: the user chose to rate this version.
    static void didOptToRate();

    static void resetForTesting();
    // Whether setup() has run.
    static bool isSetUp();
};

} // namespace nm
