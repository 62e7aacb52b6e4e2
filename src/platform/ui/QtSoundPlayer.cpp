#include "QtSoundPlayer.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>

namespace nm {

namespace {
bool isWaveFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}
} // namespace

QtSoundPlayer::QtSoundPlayer()
{
    // Offscreen test runs and machines without sound get a silent player.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen"))
        hasOutput_ = !QMediaDevices::audioOutputs().isEmpty();
}

QtSoundPlayer::~QtSoundPlayer()
{
    for (auto &voices : effects_) {
        for (auto &effect : voices)
            delete effect.data();
    }
}

quint32 QtSoundPlayer::registerSound(const QString &filePath)
{
    if (!isWaveFile(filePath))
        return 0;
    const quint32 id = nextId_++;
    files_.insert(id, filePath);
    if (hasOutput_) {
        // Several voices, loaded now, so that quick repeats overlap instead of cutting the
        // sound off.
        auto &voices = effects_[id];
        for (int i = 0; i < kVoices; ++i) {
            auto *effect = new QSoundEffect;
            effect->setSource(QUrl::fromLocalFile(filePath));
            voices.append(effect);
        }
    }
    return id;
}

void QtSoundPlayer::play(quint32 soundId)
{
    auto it = effects_.find(soundId);
    if (it == effects_.end() || it->isEmpty())
        return;
    auto &voices = *it;
    // A free voice, else the one that has played longest (the next in turn).
    for (int i = 0; i < voices.size(); ++i) {
        const int n = (nextVoice_ + i) % int(voices.size());
        if (voices[n] && !voices[n]->isPlaying()) {
            nextVoice_ = n + 1;
            voices[n]->play();
            return;
        }
    }
    const int n = nextVoice_ % int(voices.size());
    nextVoice_ = n + 1;
    if (QSoundEffect *effect = voices[n]) {
        effect->stop();
        effect->play();
    }
}

void QtSoundPlayer::unregisterSound(quint32 soundId)
{
    files_.remove(soundId);
    for (auto &effect : effects_.take(soundId))
        delete effect.data();
}

} // namespace nm
