#pragma once
// Haptic feedback. A desktop has no haptic motor, so the shared engine does nothing; tests
// install a recording engine to see which feedback the app asked for.

#include <memory>

namespace nm {

enum class ImpactStyle { Light, Medium, Heavy, Soft, Rigid };

class HapticEngine {
public:
    virtual ~HapticEngine() = default;

    // An impact; intensity 0 or less means the plain impact of the style.
    virtual void impact(ImpactStyle style, double intensity) = 0;
    virtual void selectionChanged() = 0;

    static HapticEngine &shared();
    // Replaces the shared engine (nullptr restores the silent one); returns the old one.
    static std::unique_ptr<HapticEngine> setShared(std::unique_ptr<HapticEngine> engine);
};

} // namespace nm
