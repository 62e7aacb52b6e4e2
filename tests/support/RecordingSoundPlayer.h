#pragma once
// A sound player for tests: notes the names of the files registered and played. A missing file
// gets no id, as with the real player, unless the player is made to hear missing files too.

#include "SoundPlayer.h"

#include <QFileInfo>
#include <vector>

namespace nmtest {

class RecordingSoundPlayer : public nm::SoundPlayer {
public:
    explicit RecordingSoundPlayer(bool hearsMissingFiles = false) : hearsMissingFiles_(hearsMissingFiles) {}

    quint32 registerSound(const QString &path) override
    {
        if (!hearsMissingFiles_ && !QFileInfo::exists(path))
            return 0;
        files.push_back(QFileInfo(path).fileName());
        return quint32(files.size());
    }
    void play(quint32 id) override { played.push_back(files.at(id - 1)); }
    void unregisterSound(quint32) override {}

    std::vector<QString> files;
    std::vector<QString> played;

private:
    bool hearsMissingFiles_;
};

} // namespace nmtest
