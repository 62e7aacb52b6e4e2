#pragma once
// One interface sound: a file of the app's sounds folder registered once with the sound player
// and played by id. A missing or unreadable file gives soundID 0, and playing it is silent.

#include <QString>

namespace nm {

class SoundEffect {
public:
    // name: the file name with its extension, looked up in the resources' "sounds" folder.
    explicit SoundEffect(const QString &name);
    ~SoundEffect();
    SoundEffect(const SoundEffect &) = delete;
    SoundEffect &operator=(const SoundEffect &) = delete;

    quint32 soundID() const { return soundID_; }
    QString fileName() const { return name_; }
    void play();

    static QString pathForSound(const QString &name);

private:
    QString name_;
    quint32 soundID_ = 0;
};

} // namespace nm
