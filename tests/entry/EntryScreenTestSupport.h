#pragma once
// Fixture of the entry screen tests: the entry fixture plus the built-in categories, a
// window whose root is a plain screen, and the entry screen registered with the screen
// registry, opened through the navigation helpers.

#include "EntryTestSupport.h"

#include "NMBackgroundWorker.h"
#include "WorkerSupport.h"
#include "NMBaseController.h"
#include "NMKeepAccountsController.h"
#include "NMScreenRegistry.h"
#include "NMSingleRecordModel.h"
#include "NMUserDefaults.h"
#include "PhoneWindow.h"
#include "ProgressHud.h"
#include "SoundEffectManager.h"
#include "ViewControllerExtensions.h"
#include "WindowHost.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace entrytest {

class EntryScreenTest : public EntryTest {
protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        static bool fonts = false;
        if (!fonts) {
            nm::loadBundledFonts();
            fonts = true;
        }
        nm::SoundEffectManager::resetShared();
        ASSERT_TRUE(NMCategoryHelper::createDefaultCategoiesIfNeeded());
        NMKeepAccountsController::registerScreen();
        // The first-run guide has its own test; elsewhere it would cover the screen.
        NMUserDefaults::nm_saveObject(true, QStringLiteral("nmud_NMKeepAccountsController"));
        host = std::make_unique<nm::WindowHost>();
        host->resize(375, 667);
        root = new nm::NMBaseController;
        host->setRootViewController(root);
        host->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        nm::NMScreenRegistry::reset();
        nm::ProgressHud::resetShared();
        nm::SoundEffectManager::resetShared();
        nmtest::closeWorkerDatabases();
        EntryTest::TearDown();
    }

    // Opens the entry screen the device calls for, for a day (and a record to edit) as the
    // home screen and the detail card do, without animation.
    NMKeepAccountsBaseController *present(const QDate &date, const std::optional<NMSingleRecordModel> &edited = std::nullopt)
    {
        const QVariant day = QVariant::fromValue(dayOf(date));
        if (edited)
            nm::presentCalculatorControllerFromFDCWithRecord(root, day, QVariant::fromValue(*edited), false, {});
        else
            nm::presentCalculatorControllerWithRecord(root, day, nullptr, nullptr, false, {});
        QCoreApplication::processEvents();
        step(0.6);
        return qobject_cast<NMKeepAccountsBaseController *>(root->presentedViewController());
    }
    NMKeepAccountsController *open(const QDate &date, const std::optional<NMSingleRecordModel> &edited = std::nullopt)
    {
        entry = qobject_cast<NMKeepAccountsController *>(present(date, edited));
        return entry;
    }

    static void step(double seconds)
    {
        for (double t = 0; t < seconds; t += 0.05) {
            advance(0.05);
            QCoreApplication::processEvents();
        }
    }

    static void click(QWidget *w, QPoint pos = {})
    {
        ASSERT_NE(w, nullptr);
        if (pos.isNull())
            pos = w->rect().center();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, pos);
        QCoreApplication::processEvents();
    }

    // A left-button drag in steps, the animation clock moving dt per step.
    static void drag(QWidget *target, QPointF a, QPointF b, int steps = 6, double dt = 0.01)
    {
        const QPointF origin = target->mapToGlobal(QPointF(0, 0));
        auto send = [target, origin](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
            QMouseEvent e(type, pos, origin + pos, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(target, &e);
        };
        send(QEvent::MouseButtonPress, a, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i) {
            advance(dt);
            send(QEvent::MouseMove, a + (b - a) * (qreal(i) / steps), Qt::LeftButton);
        }
        send(QEvent::MouseButtonRelease, b, Qt::NoButton);
        QCoreApplication::processEvents();
    }

    // Types text as desktop keys into the widget that has the focus in the window.
    void typeKeys(const QString &keys)
    {
        for (QChar k : keys) {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : host.get();
            QTest::keyClick(target, k.toLatin1());
        }
        QCoreApplication::processEvents();
    }

    // Types 12 on the open screen, starts its close with first and does then well inside the
    // close: the screen is gone and one record of 12.00 is stored.
    void expectOneRecordOf12(NMKeepAccountsBaseController *opened, const std::function<void()> &first,
                             const std::function<void()> &then)
    {
        QPointer<NMKeepAccountsBaseController> screen(opened);
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(host.get(), Qt::Key_Backspace);
        typeKeys("12");
        first();
        ASSERT_TRUE(screen);
        EXPECT_TRUE(screen->isClosing());
        step(0.1);
        then();
        EXPECT_EQ(screen ? screen->presentedPopup() : nullptr, nullptr);
        step(0.8);
        EXPECT_FALSE(isEntryShown());
        const auto records = liveRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records.front().number, "12.00");
    }

    // Categories exist but no live expense category: the first import is still running.
    void leaveCategoryImportUnfinished()
    {
        for (auto c : NMCategoryHelper::userCategoryListForCosting()) {
            c.deleted = true;
            ASSERT_TRUE(db->write([&] { db->addOrUpdate(c); }));
        }
        ASSERT_TRUE(NMCategoryHelper::isCategorySyncNotCompleted());
    }

    std::vector<NMSingleRecordModel> liveRecords() { return db->query<NMSingleRecordModel>("deleted == false").all(); }
    bool isEntryShown() const { return root->presentedViewController() != nullptr; }

    std::unique_ptr<nm::WindowHost> host;
    nm::NMBaseController *root = nullptr;
    NMKeepAccountsController *entry = nullptr;
};

} // namespace entrytest
