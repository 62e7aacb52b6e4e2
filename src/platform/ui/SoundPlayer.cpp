#include "SoundPlayer.h"

namespace nm {

namespace {
// Registers nothing and plays nothing: the player until an audio backend is installed.
class SilentSoundPlayer : public SoundPlayer {
public:
    quint32 registerSound(const QString &) override { return 0; }
    void play(quint32) override {}
    void unregisterSound(quint32) override {}
};

std::unique_ptr<SoundPlayer> &slot()
{
    static std::unique_ptr<SoundPlayer> player;
    return player;
}
} // namespace

bool SoundPlayer::hasShared()
{
    return slot() != nullptr;
}

SoundPlayer &SoundPlayer::shared()
{
    auto &player = slot();
    if (!player)
        player = std::make_unique<SilentSoundPlayer>();
    return *player;
}

std::unique_ptr<SoundPlayer> SoundPlayer::setShared(std::unique_ptr<SoundPlayer> player)
{
    auto old = std::move(slot());
    slot() = std::move(player);
    return old;
}

} // namespace nm
