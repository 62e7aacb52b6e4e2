/*
 * Checks the shared sound effect manager and the haptic helpers by recording what they pass on
 * rather than playing anything. Before each test the manager is reset and a recording player is
 * installed, so each play call shows up as a file name in that player's list. The tests cover
 * which file each play method uses, registration once per file, the stored sound setting gating
 * every play with one light click when it is turned on, the headers of the generated wave files,
 * and the impacts and selection changes the feedback helpers send while the impact setting is on
 * or off.
 */
#include "FeedbackExtensions.h"
#include "HapticEngine.h"
#include "NMUserDefaults.h"
#include "RecordingSoundPlayer.h"
#include "SoundEffect.h"
#include "SoundEffectManager.h"
#include "SoundPlayer.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace nm;

namespace {

using RecordingPlayer = nmtest::RecordingSoundPlayer;

// Records every impact as a style and intensity pair and counts selection changes.
class RecordingHaptics : public HapticEngine {
public:
    void impact(ImpactStyle style, double intensity) override { impacts.push_back({style, intensity}); }
    void selectionChanged() override { ++selections; }
    std::vector<std::pair<ImpactStyle, double>> impacts;
    int selections = 0;
};

class SoundEffectManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The manager is reset before the player is installed, so the next shared() call builds a
        // fresh manager that reads the stored setting.
        SoundEffectManager::resetShared();
        auto p = std::make_unique<RecordingPlayer>();
        player = p.get();
        SoundPlayer::setShared(std::move(p));
    }
    void TearDown() override
    {
        SoundEffectManager::resetShared();
        SoundPlayer::setShared(nullptr);
    }
    RecordingPlayer *player = nullptr;
};

} // namespace

TEST_F(SoundEffectManagerTest, EachPlayMethodPlaysItsOwnFile)
{
    auto &m = SoundEffectManager::shared();
    // Each entry pairs a play method with the file it must hand to the player.
    const std::vector<std::pair<void (SoundEffectManager::*)(), QString>> table = {
        {&SoundEffectManager::playSweap, "sweap.wav"},
        {&SoundEffectManager::playSweapback, "sweapback.wav"},
        {&SoundEffectManager::playClick, "click.wav"},
        {&SoundEffectManager::playLightClick, "lightclick.wav"},
        {&SoundEffectManager::playPull, "pulldown.wav"},
        {&SoundEffectManager::playCoinsHandling, "coinshandling.wav"},
        {&SoundEffectManager::playWheel, "wheeltick.wav"},
    };
    for (const auto &[method, file] : table) {
        player->played.clear();
        (m.*method)();
        // One call must play exactly one file.
        ASSERT_EQ(player->played.size(), 1u) << file.toStdString();
        EXPECT_EQ(player->played.front(), file);
    }
    // Each file is registered once however often it plays.
    m.playClick();
    // The files list holds registrations; click.wav appears once although it has now played twice.
    EXPECT_EQ(std::count(player->files.begin(), player->files.end(), QStringLiteral("click.wav")), 1);
    player->played.clear();
    // This method hands no file to the player.
    m.playLightSweap();
    EXPECT_TRUE(player->played.empty());
}

TEST_F(SoundEffectManagerTest, SoundSettingGatesEveryPlayAndTurningOnClicksOnce)
{
    // With nothing stored, sound effects are on.
    EXPECT_TRUE(SoundEffectManager::shared().effectEnabled()); // never stored: on
    NMUserDefaults::setSoundEffectEnabled(false);
    // The manager is rebuilt so it reads the value just stored.
    SoundEffectManager::resetShared();
    auto &m = SoundEffectManager::shared();
    EXPECT_FALSE(m.effectEnabled());
    m.playSweap();
    m.playSweapback();
    m.playClick();
    m.playLightClick();
    m.playPull();
    m.playCoinsHandling();
    m.playWheel();
    EXPECT_TRUE(player->played.empty());
    // Turning sound on plays lightclick.wav once; turning it on again while already on plays
    // nothing.
    m.setEffectEnabled(true);
    EXPECT_EQ(player->played, std::vector<QString>{QStringLiteral("lightclick.wav")});
    m.setEffectEnabled(true); // already on: no second click
    EXPECT_EQ(player->played.size(), 1u);
}

TEST_F(SoundEffectManagerTest, GeneratedSoundFilesAreWaveFiles)
{
    for (const char *name : {"sweap.wav", "sweapback.wav", "click.wav", "lightclick.wav", "pulldown.wav",
                             "coinshandling.wav", "wheeltick.wav"}) {
        QFile f(SoundEffect::pathForSound(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        // A wave file begins with "RIFF", has "WAVE" at byte offset 8 within its 44-byte header,
        // and these files are over 500 bytes long.
        const QByteArray head = f.read(44);
        EXPECT_TRUE(head.startsWith("RIFF") && head.mid(8, 4) == "WAVE") << name;
        EXPECT_GT(f.size(), 500) << name;
    }
    SoundEffect missing(QStringLiteral("nothing.wav"));
    // A sound whose file does not exist gets the ID 0, and playing it records nothing.
    EXPECT_EQ(missing.soundID(), 0u);
    missing.play();
    EXPECT_TRUE(player->played.empty());
}

TEST(FeedbackExtensionsTest, HapticsFollowTheSetting)
{
    auto owned = std::make_unique<RecordingHaptics>();
    RecordingHaptics *h = owned.get();
    HapticEngine::setShared(std::move(owned));
    nm_peekFeedback();
    nm_popFeedback();
    nm_skeletonFeedback();
    nm_impactFeedback(ImpactStyle::Heavy, 0);
    // The three helpers and the direct impact give three impacts and one selection change between
    // them; the direct call keeps its Heavy style and intensity 0.
    ASSERT_EQ(h->impacts.size(), 3u);
    EXPECT_EQ(h->impacts[0], std::make_pair(ImpactStyle::Soft, 1.0));
    EXPECT_EQ(h->impacts[1], std::make_pair(ImpactStyle::Soft, 0.75));
    EXPECT_EQ(h->impacts[2], std::make_pair(ImpactStyle::Heavy, 0.0));
    EXPECT_EQ(h->selections, 1);
    // With the impact setting off, none of the calls below reaches the engine.
    NMUserDefaults::setImpactFeedbackEnabled(false);
    nm_peekFeedback();
    nm_popFeedback();
    nm_skeletonFeedback();
    nm_impactFeedback(ImpactStyle::Light, 0.5);
    EXPECT_EQ(h->impacts.size(), 3u);
    EXPECT_EQ(h->selections, 1);
    HapticEngine::setShared(nullptr);
}
