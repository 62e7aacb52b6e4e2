/*
 * Keeps one process-wide source in a function-local static, made lazily as a desktop source that
 * only records whether it was started and never calls its handler. setShared with an empty pointer
 * makes the next shared() call create a fresh desktop source.
 */
#include "NMAccelerometerSource.h"

namespace nm {

namespace {
class DesktopSource : public NMAccelerometerSource {
public:
    void startUpdates(double, Handler) override { active_ = true; }
    void stopUpdates() override { active_ = false; }
    bool isActive() const override { return active_; }

private:
    bool active_ = false;
};

std::shared_ptr<NMAccelerometerSource> &slot()
{
    static std::shared_ptr<NMAccelerometerSource> source;
    return source;
}
} // namespace

std::shared_ptr<NMAccelerometerSource> NMAccelerometerSource::shared()
{
    if (!slot())
        slot() = std::make_shared<DesktopSource>();
    return slot();
}

void NMAccelerometerSource::setShared(std::shared_ptr<NMAccelerometerSource> source) { slot() = std::move(source); }

} // namespace nm
