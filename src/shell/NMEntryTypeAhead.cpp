#include "NMEntryTypeAhead.h"

#include <utility>

namespace nm {

namespace {
bool gExpecting = false;
std::vector<NMEntryTypeAhead::Key> gKeys;

// Typed text (not a control character), or a deleting key of the calculator. A confirm is not
// kept: the entry is saved only by a user who has seen it.
bool isEntryKey(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return false;
    default:
        break;
    }
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event.text();
    return text.size() == 1 && text.at(0).isPrint();
}
} // namespace

void NMEntryTypeAhead::expect() { gExpecting = true; }

void NMEntryTypeAhead::cancel()
{
    gExpecting = false;
    gKeys.clear();
}

bool NMEntryTypeAhead::isExpecting() { return gExpecting; }

bool NMEntryTypeAhead::keep(const QKeyEvent &event)
{
    if (!gExpecting || !isEntryKey(event) || gKeys.size() >= kMaxKeys)
        return false;
    gKeys.push_back({event.key(), event.modifiers(), event.text()});
    return true;
}

std::vector<NMEntryTypeAhead::Key> NMEntryTypeAhead::take()
{
    gExpecting = false;
    return std::exchange(gKeys, {});
}

} // namespace nm
