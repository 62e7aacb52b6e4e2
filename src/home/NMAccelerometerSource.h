#pragma once
// Where shake detection gets its samples: an accelerometer delivering (x, y, z) in g on the
// main thread. A desktop has none: the default source never delivers.

#include <functional>
#include <memory>

namespace nm {

struct NMAcceleration {
    double x = 0, y = 0, z = 0;
};

class NMAccelerometerSource {
public:
    using Handler = std::function<void(const NMAcceleration &)>;
    virtual ~NMAccelerometerSource() = default;
    virtual void startUpdates(double interval, Handler handler) = 0;
    virtual void stopUpdates() = 0;
    virtual bool isActive() const = 0;

    // The source new detectors use (the empty desktop source unless replaced, e.g. by tests).
    static std::shared_ptr<NMAccelerometerSource> shared();
    static void setShared(std::shared_ptr<NMAccelerometerSource> source);
};

} // namespace nm
