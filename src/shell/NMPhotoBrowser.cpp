/*
 * Keeps a single browser maker in a function-local static; make() gives null without items or
 * without a maker, and otherwise returns whatever the maker builds.
 */
#include "NMPhotoBrowser.h"

namespace nm {

namespace {
NMPhotoBrowser::Maker &maker()
{
    static NMPhotoBrowser::Maker m;
    return m;
}
} // namespace

void NMPhotoBrowser::registerMaker(Maker m)
{
    maker() = std::move(m);
}

bool NMPhotoBrowser::isAvailable()
{
    return bool(maker());
}

NMPhotoBrowser *NMPhotoBrowser::make(const QList<NMPhotoBrowserItem> &items)
{
    if (items.isEmpty() || !maker())
        return nullptr;
    return maker()(items);
}

} // namespace nm
