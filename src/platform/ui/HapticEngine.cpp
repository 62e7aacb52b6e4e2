/*
 * Keeps the process-wide haptic engine in a function-local static and lazily creates the
 * do-nothing engine on first use, or after setShared(nullptr).
 */
#include "HapticEngine.h"

namespace nm {

namespace {
class SilentHapticEngine : public HapticEngine {
public:
    void impact(ImpactStyle, double) override {}
    void selectionChanged() override {}
};

std::unique_ptr<HapticEngine> &slot()
{
    static std::unique_ptr<HapticEngine> engine;
    return engine;
}
} // namespace

HapticEngine &HapticEngine::shared()
{
    auto &engine = slot();
    if (!engine)
        engine = std::make_unique<SilentHapticEngine>();
    return *engine;
}

std::unique_ptr<HapticEngine> HapticEngine::setShared(std::unique_ptr<HapticEngine> engine)
{
    // The old engine's ownership passes to the caller.
    auto old = std::move(slot());
    slot() = std::move(engine);
    return old;
}

} // namespace nm
