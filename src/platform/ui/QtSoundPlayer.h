#pragma once
// The audio backend of SoundPlayer: a few QSoundEffect voices per registered WAV file (loaded
// once, so a tap plays without loading; a repeat plays on a free voice and overlaps the one
// still sounding). Without an audio output device it registers files but stays silent, and it
// never touches the audio system then.

#include "SoundPlayer.h"

#include <QHash>
#include <QList>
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
    static constexpr int kVoices = 3;
    QHash<quint32, QList<QPointer<QSoundEffect>>> effects_;
    int nextVoice_ = 0;
    QHash<quint32, QString> files_;
};

} // namespace nm
