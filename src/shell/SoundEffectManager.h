#pragma once
// The app's interface sounds. Every play method is silent while effectEnabled is off; it starts
// from the sound setting (on when never stored). Effects are made on first play and kept.
//
//   playSweap        "sweap.wav"          day pager moves, category grid decelerates
//   playSweapback    "sweapback.wav"      a presented screen goes back
//   playLightSweap   (no sound)           calendar page change
//   playWheel        "wheeltick.wav"      date picker wheels
//   playClick        "click.wav"          number keys
//   playPull         "pulldown.wav"       pull-down opens record entry
//   playLightClick   "lightclick.wav"     segment and category picks, sounds switched on
//   playCoinsHandling "coinshandling.wav" a record was saved

#include "SoundEffect.h"

#include <memory>

namespace nm {

class SoundEffectManager {
public:
    static SoundEffectManager &shared();
    // Drops the shared instance (tests; the next use reads the setting again).
    static void resetShared();
    // Quit: releases every effect, then the audio backend (while the application exists).
    static void shutdown();

    bool effectEnabled() const { return effectEnabled_; }
    // The sound switch: stores the flag; turning sounds on plays the light click at once.
    void setEffectEnabled(bool enabled);

    void playSweap();
    void playSweapback();
    void playLightSweap();
    void playWheel();
    void playClick();
    void playPull();
    void playLightClick();
    void playCoinsHandling();

    SoundEffect &sweapEffect();
    SoundEffect &sweapbackEffect();
    SoundEffect &clickEffect();
    SoundEffect &lightClickEffect();
    SoundEffect &pullEffect();
    SoundEffect &coinsEffect();
    SoundEffect &wheelEffect();

private:
    SoundEffectManager();
    SoundEffect &effect(std::unique_ptr<SoundEffect> &slot, const char *name);
    void play(std::unique_ptr<SoundEffect> &slot, const char *name);

    bool effectEnabled_ = true;
    std::unique_ptr<SoundEffect> sweap_, sweapback_, click_, lightClick_, pull_, coins_, wheel_;
};

} // namespace nm
