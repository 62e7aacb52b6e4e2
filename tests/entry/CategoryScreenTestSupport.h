/*
 * A gtest fixture base for the category screen tests. SetUp builds on EntryTest: it loads the
 * bundled fonts once per process, resets the shared sound and HUD singletons, creates the default
 * categories and registers the list and delete screens. It then shows a 375×667 window whose root
 * is a navigation controller over a plain base controller. The helpers advance the animation
 * clock, drain the background worker and send mouse events. TearDown runs in the opposite order:
 * it destroys the window, flushes deferred deletions, resets the registry and singletons, and
 * closes the worker databases before EntryTest tears down.
 */
#pragma once
// Fixture of the category screen tests: the entry fixture with the built-in categories, a
// window whose root is a navigation stack over a plain screen, and the category screens
// registered.

#include "EntryTestSupport.h"

#include "FlatGlyphButton.h"
#include "LongPressGestureRecognizer.h"
#include "NMBackgroundWorker.h"
#include "WorkerSupport.h"
#include "NMBaseController.h"
#include "NMBaseNavigationController.h"
#include "NMCategoryAddingController.h"
#include "NMCategoryDeleteController.h"
#include "NMCategoryListCell.h"
#include "NMCategoryListController.h"
#include "NMReverseChangeButton.h"
#include "NMScreenRegistry.h"
#include "NMSingleRecordModel.h"
#include "NMSortableTableView.h"
#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "PopupController.h"
#include "ProgressHud.h"
#include "SoundEffectManager.h"
#include "ViewControllerExtensions.h"
#include "WindowHost.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace entrytest {

class CategoryScreenTest : public EntryTest {
protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        // SetUp runs before every test, so this function-local static limits font loading to the
        // first test in the process.
        static bool fonts = false;
        if (!fonts) {
            nm::loadBundledFonts();
            fonts = true;
        }
        // The shared sound and HUD objects are reset at both ends of each test, so state from one
        // test does not leak into the next.
        nm::SoundEffectManager::resetShared();
        nm::ProgressHud::resetShared();
        // A fatal failure in SetUp makes gtest skip the test body.
        ASSERT_TRUE(NMCategoryHelper::createDefaultCategoiesIfNeeded());
        // The screens are registered in every SetUp because TearDown calls
        // NMScreenRegistry::reset.
        NMCategoryListController::registerScreen();
        NMCategoryDeleteController::registerScreen();
        host = std::make_unique<nm::WindowHost>();
        host->resize(375, 667);
        base = new nm::NMBaseController;
        nav = nm::NMBaseNavigationController::navigationControllerWithRootController(base, true);
        host->setRootViewController(nav);
        host->show();
        // Processing events once after show lets the window lay out before a test touches it.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window goes first. Sending DeferredDelete events right after makes objects queued
        // with deleteLater be deleted inside this test, not during a later one.
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        nm::NMScreenRegistry::reset();
        nm::ProgressHud::resetShared();
        nm::SoundEffectManager::resetShared();
        // The worker databases are closed before EntryTest::TearDown runs its own cleanup.
        nmtest::closeWorkerDatabases();
        EntryTest::TearDown();
    }

    // Lets what was handed to the background worker end and answer, runs the clock for
    // seconds, and lets what was handed over meanwhile answer too.
    static void step(double seconds)
    {
        // The worker is drained both before and after the clock runs. This delivers replies to
        // work handed over earlier and to work started by the animations in between. The loop
        // takes 0.05 s ticks, about twelve for 0.6 s. With seconds at 0 it only drains.
        nmtest::drainWorker();
        for (double t = 0; t < seconds; t += 0.05) {
            advance(0.05);
            QCoreApplication::processEvents();
        }
        nmtest::drainWorker();
        QCoreApplication::processEvents();
    }
    static void click(QWidget *w, QPoint pos = {})
    {
        // Because this helper returns void, ASSERT_NE returns from the helper only and not from
        // the test.
        ASSERT_NE(w, nullptr);
        // A null QPoint, the default, means the widget's centre. An explicit click at (0,0)
        // therefore also lands on the centre.
        if (pos.isNull())
            pos = w->rect().center();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, pos);
        QCoreApplication::processEvents();
    }
    // Mouse events at a point of w (its coordinates), delivered to the widget under it.
    static void mouse(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
    {
        // childAt returns the deepest child under the point, and w itself handles the event when
        // no child is there. The point is then mapped into the target's own coordinates.
        QWidget *target = w->childAt(pos.toPoint());
        if (!target)
            target = w;
        const QPointF local = target->mapFrom(w, pos);
        // LeftButton is always the button that changed; buttons gives the held state. Callers pass
        // NoButton for a release.
        QMouseEvent e(type, local, target->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
        QCoreApplication::processEvents();
    }

    NMCategoryListController *openList()
    {
        auto *list = new NMCategoryListController;
        // The list is pushed without animation. The 0.6 s step lets it load its data from the
        // worker before the top controller is read.
        nm::nm_pushViewController(base, list, false);
        QCoreApplication::processEvents();
        step(0.6);
        // The result is null if the top of the stack is not a category list.
        return qobject_cast<NMCategoryListController *>(nav->topViewController());
    }
    // The result is null whenever the top controller is not a category editor, for example while
    // the list is still on top.
    NMCategoryAddingController *topEditor() const { return qobject_cast<NMCategoryAddingController *>(nav->topViewController()); }

    // A stored user category of "DEFAULT", first in its way's order.
    NMCategoryModel addCategory(const QString &title, qint64 way, const QString &tags = {})
    {
        // Every test category gets the same colour and icon. Only the title, the way and the tags
        // vary.
        NMCategoryModel c = NMCategoryModel::create(title, way, "#123456", "icon_cate_pet");
        c.subCategoryString = tags;
        // EXPECT instead of ASSERT lets the helper still return the model when the write fails, so
        // the test carries on and reports the failure.
        EXPECT_TRUE(db->write([&] { db->addOrUpdate(c); }));
        // Order position 0 puts the category first among its way's categories.
        EXPECT_TRUE(NMCategoryHelper::insertACateogryOrder(title, 0, way));
        return c;
    }
    NMSingleRecordModel addRecord(const NMCategoryModel &c, const QString &categoryTitle, bool deleted = false)
    {
        NMSingleRecordModel r;
        // A fixed day and time make the stored records identical from run to run.
        r.dayStr = "20260105";
        r.accountName = "DEFAULT";
        r.categoryModel = c;
        r.categoryTitle = categoryTitle;
        r.createdTime = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
        r.number = "12.50";
        // Only categories of the earn way produce positive records.
        r.positive = c.way == NMCategoryModel::kWayEarn;
        r.deleted = deleted;
        EXPECT_TRUE(db->write([&] { db->addOrUpdate(r); }));
        return r;
    }
    // The number of posts of the notification name from now on (while the window lives).
    std::shared_ptr<int> countPosts(const char *name)
    {
        // A shared_ptr lets the observer lambda and the caller hold the same counter, so the
        // caller reads the posts the lambda counted.
        auto count = std::make_shared<int>(0);
        nm::NotificationCenter::defaultCenter().addObserver(host.get(), QString::fromLatin1(name),
                                                            [count](const nm::Notification &) { ++*count; });
        return count;
    }
    // Both lookups return nullopt when no object has that key.
    std::optional<NMCategoryModel> category(const QString &id) { return db->object<NMCategoryModel>(id); }
    std::optional<NMSingleRecordModel> record(const QString &md5) { return db->object<NMSingleRecordModel>(md5); }

    std::unique_ptr<nm::WindowHost> host;
    nm::NMBaseController *base = nullptr;
    nm::NavigationController *nav = nullptr;
};

} // namespace entrytest
