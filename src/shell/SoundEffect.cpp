/*
 * Wraps one sound file: the constructor registers its resources path with the shared player, the
 * destructor unregisters that id, and play forwards it; id 0 skips both.
 */
#include "SoundEffect.h"

#include "Folders.h"
#include "SoundPlayer.h"

namespace nm {

QString SoundEffect::pathForSound(const QString &name)
{
    return Folders::resources() + QStringLiteral("/sounds/") + name;
}

SoundEffect::SoundEffect(const QString &name) : name_(name)
{
    soundID_ = SoundPlayer::shared().registerSound(pathForSound(name));
}

SoundEffect::~SoundEffect()
{
    if (soundID_)
        SoundPlayer::shared().unregisterSound(soundID_);
}

void SoundEffect::play()
{
    if (soundID_)
        SoundPlayer::shared().play(soundID_);
}

} // namespace nm
