/*
 * Holds the app's interface sounds behind one lazily made instance. shared() installs the audio
 * backend first when no player is set, so every effect registers with a live player, and
 * shutdown() tears down in the reverse order, effects before player. Each effect is created on its
 * first accessor or play call and kept in its own slot. A play call passes a slot and a file name
 * together, so each pair must match the one its accessor uses.
 */
#include "SoundEffectManager.h"

#include "NMUserDefaults.h"
#include "QtSoundPlayer.h"
#include "SoundPlayer.h"

#include <utility>

namespace nm {

namespace {
// A plain pointer: its effects are released by resetShared() on quit, before the player.
SoundEffectManager *gManager = nullptr;
} // namespace

SoundEffectManager &SoundEffectManager::shared()
{
    if (!gManager) {
        // The audio backend, unless something (a test) installed its own player first.
        if (!SoundPlayer::hasShared())
            SoundPlayer::setShared(std::make_unique<QtSoundPlayer>());
        gManager = new SoundEffectManager;
    }
    return *gManager;
}

void SoundEffectManager::resetShared()
{
    // std::exchange clears the pointer before the delete, so a later shared() call builds a fresh
    // manager that reads the stored sound setting again.
    delete std::exchange(gManager, nullptr);
}

void SoundEffectManager::shutdown()
{
    resetShared();
    // Runs after resetShared so each SoundEffect destructor can still unregister its id with the
    // player it registered with.
    SoundPlayer::setShared(nullptr);
}

SoundEffectManager::SoundEffectManager() : effectEnabled_(NMUserDefaults::soundEffectEnabled()) {}

void SoundEffectManager::setEffectEnabled(bool enabled)
{
    // Worked out before the store: only an off-to-on change plays the click, and setting true
    // while already true stays silent.
    const bool turnedOn = enabled && !effectEnabled_;
    effectEnabled_ = enabled;
    if (turnedOn)
        playLightClick();
}

SoundEffect &SoundEffectManager::effect(std::unique_ptr<SoundEffect> &slot, const char *name)
{
    if (!slot)
        slot = std::make_unique<SoundEffect>(QString::fromLatin1(name));
    return *slot;
}

void SoundEffectManager::play(std::unique_ptr<SoundEffect> &slot, const char *name)
{
    // Checked before effect(), so while sounds are off no sound file is registered at all.
    if (!effectEnabled_)
        return;
    effect(slot, name).play();
}

SoundEffect &SoundEffectManager::sweapEffect() { return effect(sweap_, "sweap.wav"); }
SoundEffect &SoundEffectManager::sweapbackEffect() { return effect(sweapback_, "sweapback.wav"); }
SoundEffect &SoundEffectManager::clickEffect() { return effect(click_, "click.wav"); }
SoundEffect &SoundEffectManager::lightClickEffect() { return effect(lightClick_, "lightclick.wav"); }
SoundEffect &SoundEffectManager::pullEffect() { return effect(pull_, "pulldown.wav"); }
SoundEffect &SoundEffectManager::coinsEffect() { return effect(coins_, "coinshandling.wav"); }
SoundEffect &SoundEffectManager::wheelEffect() { return effect(wheel_, "wheeltick.wav"); }

void SoundEffectManager::playSweap() { play(sweap_, "sweap.wav"); }
void SoundEffectManager::playSweapback() { play(sweapback_, "sweapback.wav"); }
void SoundEffectManager::playLightSweap() {} // no sound of its own: the calendar pages silently
void SoundEffectManager::playWheel() { play(wheel_, "wheeltick.wav"); }
void SoundEffectManager::playClick() { play(click_, "click.wav"); }
void SoundEffectManager::playPull() { play(pull_, "pulldown.wav"); }
void SoundEffectManager::playLightClick() { play(lightClick_, "lightclick.wav"); }
void SoundEffectManager::playCoinsHandling() { play(coins_, "coinshandling.wav"); }

} // namespace nm
