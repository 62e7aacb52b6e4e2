#pragma once
// Plays short interface sounds. The app registers a sound file once and plays it by id; sounds
// overlap freely and never queue. The app installs its audio backend as the shared player;
// until then the shared player is silent. Tests install a recording player.

#include <QString>
#include <memory>

namespace nm {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Registers a sound file; returns its id, or 0 when the file is missing or unreadable.
    virtual quint32 registerSound(const QString &filePath) = 0;
    // Plays a registered sound; id 0 is silent.
    virtual void play(quint32 soundId) = 0;
    // Forgets a registered sound.
    virtual void unregisterSound(quint32 soundId) = 0;

    static SoundPlayer &shared();
    static bool hasShared();
    // Replaces the shared player (nullptr: silent until the next install); returns the old one.
    static std::unique_ptr<SoundPlayer> setShared(std::unique_ptr<SoundPlayer> player);
};

} // namespace nm
