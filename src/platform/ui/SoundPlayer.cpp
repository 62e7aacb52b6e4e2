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

// A plain pointer: the audio backend is ended by setShared(nullptr) on quit, while the
// application exists, never by a static destructor.
SoundPlayer *gPlayer = nullptr;
} // namespace

bool SoundPlayer::hasShared()
{
    return gPlayer != nullptr;
}

SoundPlayer &SoundPlayer::shared()
{
    if (!gPlayer)
        gPlayer = new SilentSoundPlayer;
    return *gPlayer;
}

std::unique_ptr<SoundPlayer> SoundPlayer::setShared(std::unique_ptr<SoundPlayer> player)
{
    std::unique_ptr<SoundPlayer> old(gPlayer);
    gPlayer = player.release();
    return old;
}

} // namespace nm
