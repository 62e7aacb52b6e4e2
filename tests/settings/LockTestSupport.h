#pragma once
// Fixture of the lock tests: the manual animation clock, an in-memory keychain with failure
// injection, the fake fingerprint reader, and a window whose root is a navigation stack.

#include "AnimationManager.h"
#include "BiometricAuthenticator.h"
#include "Database.h"
#include "HapticEngine.h"
#include "NMBaseNavigationController.h"
#include "NMCacheManager.h"
#include "NMDatabase.h"
#include "NMFingerprintLock.h"
#include "NMGobalModel.h"
#include "NMPasswordCounter.h"
#include "NMPasswordKeyboard.h"
#include "NMRecordStore.h"
#include "NMSettingFooterView.h"
#include "NMUserDefaults.h"
#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "ProgressHud.h"
#include "SecretStore.h"
#include "SoundEffectManager.h"
#include "TestSupport.h"
#include "ThemeManager.h"
#include "ViewController.h"
#include "WindowHost.h"

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <memory>

namespace locktest {

class LockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool fonts = false;
        if (!fonts) {
            nm::loadBundledFonts();
            fonts = true;
        }
        nm::AnimationManager::shared().reset(true);
        nm::ThemeManager::sharedInstance().reset();
        keychain = std::make_shared<nm::MemorySecretStore>();
        nm::Keychain::setSharedForTesting(keychain);
        auto fake = std::make_unique<nm::FakeBiometricAuthenticator>();
        reader = fake.get();
        nm::BiometricAuthenticator::setShared(std::move(fake));
        nm::NMFingerprintLock::reset();
        NMGobalModel::resetShared();
        window = std::make_unique<nm::PhoneWindow>();
        host = new nm::WindowHost;
        window->setRootWidget(host);
        host->makeKey();
        root = new nm::ViewController;
        nav = nm::NMBaseNavigationController::navigationControllerWithRootController(root, true);
        host->setRootViewController(nav);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        nm::NMFingerprintLock::reset();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        nm::AnimationManager::shared().reset(false);
        nm::BiometricAuthenticator::setShared(nullptr);
        nm::Keychain::setSharedForTesting(nullptr);
        nm::ProgressHud::resetShared();
    }

    void step(double seconds) { nm::AnimationManager::shared().advance(seconds); }

    // Taps digit keys as a finger would; a running keychain check or write answers first.
    void tap(nm::NMPasswordKeyboard *keyboard, const QString &digits)
    {
        for (const QChar c : digits) {
            idle();
            const int index = nm::NMPasswordKeyboard::numberStrings().indexOf(QString(c));
            QTest::mouseClick(keyboard->items().at(index), Qt::LeftButton);
        }
        idle();
    }
    // Lets background checks and writes of the keychain answer.
    static void idle()
    {
        for (int i = 0; i < 2; ++i) {
            QCoreApplication::processEvents();
            QThreadPool::globalInstance()->waitForDone(30000);
            QCoreApplication::processEvents();
        }
    }

    std::shared_ptr<nm::MemorySecretStore> keychain;
    nm::FakeBiometricAuthenticator *reader = nullptr;
    std::unique_ptr<nm::PhoneWindow> window;
    QPointer<nm::WindowHost> host;
    QPointer<nm::ViewController> root;
    QPointer<nm::NMBaseNavigationController> nav;
};

// The lock fixture with the default book open and the settings figures reset; a subclass's
// TearDown undoes its own set-up and then calls this one.
class SettingsBookTest : public LockTest {
protected:
    void SetUp() override
    {
        LockTest::SetUp();
        nm::db::DbError error;
        ASSERT_TRUE(NMDatabase::configureDefault(&error)) << error.message.toStdString();
        NMCacheManager::resetShared();
        nm::NMSettingFooterView::resetFigures();
    }
    void TearDown() override
    {
        LockTest::TearDown();
        NMRecordStore::sharedInstance().reset();
        nm::db::Database::closeThreadDatabases();
    }
};

} // namespace locktest
