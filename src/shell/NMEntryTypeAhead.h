#pragma once
// Keys typed while a record entry asked for from outside (the quick action "New", the today
// widget's link) is still on its way: the ones that reach nothing else in the window are kept,
// in order, and the entry screen takes them when it appears, so that digits typed at once after
// the request are not lost. Nothing is kept while the lock or an alert is up (those keys are
// theirs), no confirm (Return) and at most kMaxKeys. Main thread only.

#include <QKeyEvent>
#include <QString>
#include <vector>

namespace nm {

class NMEntryTypeAhead {
public:
    static constexpr size_t kMaxKeys = 32;
    struct Key {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };

    // A request came: keys are kept from now on.
    static void expect();
    // The request ended without an entry screen: the keys kept go.
    static void cancel();
    static bool isExpecting();
    // Keeps event when a request is on its way and it is a key the entry could take; true when
    // it was kept.
    static bool keep(const QKeyEvent &event);
    // The keys kept, oldest first; keeping ends.
    static std::vector<Key> take();
};

} // namespace nm
