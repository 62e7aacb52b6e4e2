#pragma once
// Fixture of the start-up tests: fresh folders (from the test main), the manual animation
// clock, silent sounds and counted haptics, and a clean slate of the process-wide state a
// relaunch would reset.

#include "AnimationManager.h"
#include "AppDelegate.h"
#include "AppLifecycle.h"
#include "Database.h"
#include "HapticEngine.h"
#include "NMBackgroundWorker.h"
#include "NMCategoryModel.h"
#include "NMDateUtil.h"
#include "NMCacheManager.h"
#include "NMGobalModel.h"
#include "NMHomeViewController.h"
#include "NMIntroGuideManager.h"
#include "NMRecordStore.h"
#include "NMSingleRecordModel.h"
#include "NMScreenRegistry.h"
#include "NMThirdPartService.h"
#include "NMWidgetDataWriter.h"
#include "NummoStartup.h"
#include "PhoneWindow.h"
#include "ProgressHud.h"
#include "SoundEffectManager.h"
#include "SoundPlayer.h"
#include "TestSupport.h"
#include "ThemeManager.h"
#include "UserDefaults.h"
#include "ViewControllerExtensions.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace apptest {

class SilentPlayer : public nm::SoundPlayer {
public:
    quint32 registerSound(const QString &) override { return ++count; }
    void play(quint32) override {}
    void unregisterSound(quint32) override {}
    quint32 count = 0;
};

class CountingHaptics : public nm::HapticEngine {
public:
    void impact(nm::ImpactStyle, double intensity) override { intensities.push_back(intensity); }
    void selectionChanged() override {}
    std::vector<double> intensities;
};

// An unsaved expense of today in a new food category (saved).
inline NMSingleRecordModel foodRecordToday(const QString &number)
{
    auto food = NMCategoryModel::create(QStringLiteral("nm_tag_food"), NMCategoryModel::kWayCost, QStringLiteral("#e0861a"));
    EXPECT_TRUE(food.saveOrUpdate());
    NMSingleRecordModel record;
    record.categoryModel = food;
    record.categoryTitle = food.title;
    record.number = number;
    record.dayStr = NMDateUtil::nm_YMDStringWithDate(QDateTime::currentDateTime());
    record.accountName = QStringLiteral("DEFAULT");
    record.createdTime = QDateTime::currentDateTime();
    return record;
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool fonts = false;
        if (!fonts) {
            nm::loadBundledFonts();
            fonts = true;
        }
        relaunchState();
        // No cloud unless a test chooses one: the sync engine starts after every entrance.
        qputenv("NUMMO_CLOUD_URL", "off");
        nm::SoundPlayer::setShared(std::make_unique<SilentPlayer>());
        auto h = std::make_unique<CountingHaptics>();
        haptics = h.get();
        nm::HapticEngine::setShared(std::move(h));
    }
    void TearDown() override
    {
        quit();
        nm::AnimationManager::shared().reset(false);
        nm::SoundEffectManager::resetShared();
        nm::SoundPlayer::setShared(nullptr);
        nm::HapticEngine::setShared(nullptr);
        nm::ProgressHud::resetShared();
        nm::NMScreenRegistry::reset();
        nm::db::Configuration::resetDefault();
    }

    // Process-wide state as a new process would find it.
    void relaunchState()
    {
        nm::AnimationManager::shared().reset(true);
        nm::ThemeManager::sharedInstance().reset();
        nm::ThemeManager::sharedInstance().setForcedSystemThemeVersion(nm::ThemeVersion::Normal);
        nm::SoundEffectManager::resetShared();
        NMRecordStore::sharedInstance().reset();
        NMGobalModel::resetShared();
        NMCacheManager::resetShared();
        nm::NMThirdPartService::resetForTesting();
        nm::NMIntroGuideManager::resetForTesting();
        nm::NMHomeViewController::resetFirstExchangeForTesting();
        nm::NMScreenRegistry::reset();
    }

    // Starts the app as main() does, with the launch arguments.
    nm::AppDelegate *launch(const QStringList &arguments = {})
    {
        delegate = nm::makeAppDelegate();
        delegate->didFinishLaunching(arguments);
        QCoreApplication::processEvents();
        return delegate.get();
    }
    // Ends the app: pending writes finish, the window and the database close.
    void quit()
    {
        if (!delegate)
            return;
        nm::closeApp(delegate);
        nm::UserDefaults::resetShared();
    }

    void step(double seconds) { nm::AnimationManager::shared().advance(seconds); }
    // Lets events and animations run: rounds of half a second.
    void settle(int rounds = 8)
    {
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents();
            step(0.5);
        }
        QCoreApplication::processEvents();
    }
    nm::NMHomeViewController *home() const
    {
        return delegate ? qobject_cast<nm::NMHomeViewController *>(delegate->rootViewController()) : nullptr;
    }
    // The class name of the screen the user sees (a placeholder's screen name).
    static QString currentScreenName()
    {
        nm::ViewController *vc = nm::currentViewController();
        if (!vc)
            return {};
        if (auto *placeholder = qobject_cast<nm::NMPlaceholderController *>(vc))
            return placeholder->screenName();
        const QString name = QString::fromLatin1(vc->metaObject()->className());
        return name.mid(name.lastIndexOf(':') + 1);
    }

    std::unique_ptr<nm::AppDelegate> delegate;
    CountingHaptics *haptics = nullptr;
};

} // namespace apptest
