#pragma once
// The audio backend of SoundPlayer: one QSoundEffect per registered WAV file (loaded once, so a
// tap plays without loading). Without an audio output device it registers files but stays
// silent, and it never touches the audio system then.

#include "SoundPlayer.h"

#include <QHash>
#include <QPointer>

class QSoundEffect;

namespace nm {

class QtSoundPlayer : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;

    quint32 registerSound(const QString &filePath) override;
    void play(quint32 soundId) override;
    void unregisterSound(quint32 soundId) override;

    bool hasAudioOutput() const { return hasOutput_; }

private:
    bool hasOutput_ = false;
    quint32 nextId_ = 1;
    QHash<quint32, QPointer<QSoundEffect>> effects_;
    QHash<quint32, QString> files_;
};

} // namespace nm
