#pragma once
// Fixture of the home tests: a fresh default database, the manual animation clock, counted
// sounds and haptics, and a window whose root is a navigation stack holding the home screen.

#include "AnimationManager.h"
#include "Database.h"
#include "DeviceOption.h"
#include "DeviceProfile.h"
#include "Glossmer.h"
#include "HapticEngine.h"
#include "NMBackgroundWorker.h"
#include "WorkerSupport.h"
#include "NMBaseNavigationController.h"
#include "NMCashierReceiptView.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMDateUtil.h"
#include "NMFlowDetailController.h"
#include "NMHomeViewController.h"
#include "NMNummobookTableView.h"
#include "NMRecordStore.h"
#include "NMScreenRegistry.h"
#include "NMSingleRecordModel.h"
#include "NMUserDefaults.h"
#include "PhoneWindow.h"
#include "ProgressHud.h"
#include "SoundEffectManager.h"
#include "SoundPlayer.h"
#include "TestSupport.h"
#include "ThemeManager.h"
#include "WindowHost.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>

namespace hometest {

class CountingPlayer : public nm::SoundPlayer {
public:
    quint32 registerSound(const QString &p) override
    {
        names.push_back(p.section('/', -1));
        return quint32(names.size());
    }
    void play(quint32 id) override { played.push_back(names.at(id - 1)); }
    void unregisterSound(quint32) override {}
    std::vector<QString> names, played;
};

class CountingHaptics : public nm::HapticEngine {
public:
    void impact(nm::ImpactStyle, double) override { ++impacts; }
    void selectionChanged() override {}
    int impacts = 0;
};

// Sends a left-button drag from a to b in steps, as a mouse or one finger would.
// Positions are the target's at the press; the pointer does not follow the target if it moves.
inline void drag(QWidget *target, QPointF a, QPointF b, int steps = 8)
{
    const QPointF origin = target->mapToGlobal(QPointF(0, 0));
    auto send = [target, origin](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
        const QPointF global = origin + pos;
        QMouseEvent e(type, target->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    };
    send(QEvent::MouseButtonPress, a, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i)
        send(QEvent::MouseMove, a + (b - a) * (qreal(i) / steps), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, b, Qt::NoButton);
}

inline void click(QWidget *target, QPointF pos)
{
    drag(target, pos, pos, 0);
}

class HomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool fonts = false;
        if (!fonts) {
            nm::loadBundledFonts();
            fonts = true;
        }
        nm::db::DbError error;
        ASSERT_TRUE(NMDatabase::configureDefault(&error)) << error.message.toStdString();
        db = nm::db::Database::defaultDatabase();
        nm::AnimationManager::shared().reset(true);
        nm::ThemeManager::sharedInstance().reset();
        nm::SoundEffectManager::resetShared();
        auto p = std::make_unique<CountingPlayer>();
        player = p.get();
        nm::SoundPlayer::setShared(std::move(p));
        auto h = std::make_unique<CountingHaptics>();
        haptics = h.get();
        nm::HapticEngine::setShared(std::move(h));
        NMRecordStore::sharedInstance().reset();
        nm::NMHomeViewController::resetFirstExchangeForTesting();
        nm::NMCashierReceiptView::setIsAnimating(false);
        // The first-run guides have their own tests; here they would cover the screen.
        NMUserDefaults::nm_saveObject(true, QString::fromLatin1(NMUserDefaultsKeys::kGuidePrefix) + "NMHomeViewController");
        NMUserDefaults::nm_saveObject(true, QString::fromLatin1(NMUserDefaultsKeys::kDragdownOperShow));
        food = NMCategoryModel::create(QStringLiteral("nm_tag_food"), NMCategoryModel::kWayCost, QStringLiteral("#e0861a"));
        car = NMCategoryModel::create(QStringLiteral("nm_tag_car"), NMCategoryModel::kWayCost, QStringLiteral("#4a90e2"));
        salary = NMCategoryModel::create(QStringLiteral("Salary"), NMCategoryModel::kWayEarn, QStringLiteral("#03a64a"),
                                         QStringLiteral("transfer"));
        ASSERT_TRUE(food.saveOrUpdate() && car.saveOrUpdate() && salary.saveOrUpdate());
    }
    void TearDown() override
    {
        host.reset();
        padWindow.reset();
        nm::DeviceProfile::current().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        nm::AnimationManager::shared().reset(false);
        nm::NMHomeViewController::setNowForTesting({});
        NMRecordStore::sharedInstance().reset();
        nm::SoundEffectManager::resetShared();
        nm::SoundPlayer::setShared(nullptr);
        nm::HapticEngine::setShared(nullptr);
        nm::NMScreenRegistry::reset();
        nm::ProgressHud::resetShared();
        nmtest::closeWorkerDatabases();
        nm::db::Database::closeThreadDatabases();
        nm::db::Configuration::resetDefault();
    }

    // Shows a new home screen as the root of a window of 375 × 667, by default after its
    // entrance animation (1 s delay, tongue, mouth, receipt slide).
    nm::NMHomeViewController *showHome(bool finishEntrance = true)
    {
        host = std::make_unique<nm::WindowHost>();
        host->resize(375, 667);
        home = new nm::NMHomeViewController;
        nav = nm::NMBaseNavigationController::navigationControllerWithRootController(home, true);
        host->setRootViewController(nav);
        host->show();
        QCoreApplication::processEvents();
        if (finishEntrance)
            step(3.0);
        return home;
    }

    // Shows a new home screen in the pad window at size (resizable; a change between taller
    // and wider posts the orientation notification), after its entrance.
    nm::NMHomeViewController *showPadHome(QSize size)
    {
        nm::useDeviceIdiom(nm::DeviceProfile::Idiom::Pad);
        nm::DeviceProfile::current().setWindowSize(size);
        padWindow = std::make_unique<nm::PhoneWindow>();
        host = std::make_unique<nm::WindowHost>();
        padWindow->setRootWidget(host.get());
        home = new nm::NMHomeViewController;
        nav = nm::NMBaseNavigationController::navigationControllerWithRootController(home, true);
        host->setRootViewController(nav);
        padWindow->show();
        host->makeKey();
        QCoreApplication::processEvents();
        step(3.0);
        return home;
    }
    // Gives the pad window a new size as the user or a turn would, and lets it settle.
    void resizePadWindow(QSize size)
    {
        padWindow->resize(size);
        EXPECT_TRUE(nmtest::waitUntil([&] { return host->size() == size; }, 2000));
        QCoreApplication::processEvents();
        step(0.6);
    }

    NMSingleRecordModel makeRecord(const NMCategoryModel &category, const QString &number, const QDateTime &at,
                                   const QString &remark = {}, bool positive = false)
    {
        NMSingleRecordModel r;
        r.categoryModel = category;
        r.categoryTitle = category.title;
        r.number = number;
        r.positive = positive;
        r.remark = remark;
        r.dayStr = NMDateUtil::nm_YMDStringWithDate(at);
        r.accountName = QStringLiteral("DEFAULT");
        r.createdTime = at;
        return r;
    }
    // Files a record through a private store (as sync or another device would).
    NMSingleRecordModel file(const NMSingleRecordModel &record)
    {
        NMRecordStore store;
        NMSingleRecordModel r = record;
        EXPECT_TRUE(store.actionAddRecord(r));
        return r;
    }

    // Registers an empty stand-in screen under name; it keeps what its opener handed over.
    static void registerStandIn(const QString &name)
    {
        nm::NMScreenRegistry::registerScreen(name, [name](const QVariantMap &arguments) {
            auto *screen = new nm::NMPlaceholderController(name);
            screen->arguments = arguments;
            return screen;
        });
    }

    void step(double seconds) { nm::AnimationManager::shared().advance(seconds); }
    nm::NMNummobookTableView *table() const { return home->currentTableView(); }
    // Clicks the row of the record and lets the push run to its end.
    nm::NMFlowDetailController *openDetail(const QString &md5)
    {
        const int row = table()->rowForRecord(md5);
        EXPECT_GE(row, 0);
        click(table(), table()->rectForRow(row).center() - QPointF(0, table()->contentOffset().y()));
        step(1.5);
        return qobject_cast<nm::NMFlowDetailController *>(nav->topViewController());
    }
    // A click through the window at the middle of w (whatever lies on top there gets it).
    void clickOn(QWidget *w)
    {
        const QPoint p = w->mapTo(host.get(), w->rect().center());
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, p);
        QCoreApplication::processEvents();
    }
    int played(const QString &name) const { return int(std::count(player->played.begin(), player->played.end(), name)); }

    nm::db::Database *db = nullptr;
    NMCategoryModel food, car, salary;
    // The pad window holding host (pad tests only); declared first so that host goes first.
    std::unique_ptr<nm::PhoneWindow> padWindow;
    std::unique_ptr<nm::WindowHost> host;
    nm::NMHomeViewController *home = nullptr;
    nm::NMBaseNavigationController *nav = nullptr;
    CountingPlayer *player = nullptr;
    CountingHaptics *haptics = nullptr;
};

} // namespace hometest
