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
    for (auto &effect : effects_)
        delete effect.data();
}

quint32 QtSoundPlayer::registerSound(const QString &filePath)
{
    if (!isWaveFile(filePath))
        return 0;
    const quint32 id = nextId_++;
    files_.insert(id, filePath);
    if (hasOutput_) {
        auto *effect = new QSoundEffect;
        effect->setSource(QUrl::fromLocalFile(filePath));
        effects_.insert(id, effect);
    }
    return id;
}

void QtSoundPlayer::play(quint32 soundId)
{
    if (QSoundEffect *effect = effects_.value(soundId)) {
        if (effect->isPlaying())
            effect->stop();
        effect->play();
    }
}

void QtSoundPlayer::unregisterSound(quint32 soundId)
{
    files_.remove(soundId);
    delete effects_.take(soundId).data();
}

} // namespace nm
