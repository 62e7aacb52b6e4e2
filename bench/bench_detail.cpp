// The record detail on a generated book of 100,000 records: from a click on a home row to the
// detail card in its end position (the detail screen made, the record laid out, the photo
// decoded, the push's pictures taken and the first frame drawn), for a record without a photo
// and for one with a 4000 × 3000 photo and a long remark.

#include "AnimationManager.h"
#include "BenchApp.h"
#include "BookDatabase.h"
#include "Database.h"
#include "NMBaseNavigationController.h"
#include "NMCategoryModel.h"
#include "NMCreamAsset.h"
#include "NMDatabase.h"
#include "NMDateUtil.h"
#include "NMFlowDetailContentView.h"
#include "NMFlowDetailController.h"
#include "NMHomeViewController.h"
#include "NMHomeViewProxy.h"
#include "NMNummobookTableView.h"
#include "NMRecordStore.h"
#include "NMScreenRegistry.h"
#include "NMSingleRecordModel.h"
#include "NavigationController.h"
#include "PhoneWindow.h"
#include "WindowHost.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>

namespace {

const QDateTime &kNow = nmbench::kBookNow;

QByteArray cameraPhoto()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 255) / 4000, (y * 255) / 3000, ((x ^ y) & 0xFF));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

struct Screen {
    std::unique_ptr<nm::WindowHost> host;
    nm::NMHomeViewController *home = nullptr;
    nm::NavigationController *nav = nullptr;
    QString plain, photo;
};

Screen &screen()
{
    static Screen s;
    if (s.host)
        return s;
    nmbench::fillDefaultDatabaseWithBook();
    nm::db::Database *db = nm::db::Database::defaultDatabase();
    const auto category = db->query<NMCategoryModel>("deleted == false").first();
    NMRecordStore store;
    auto add = [&](const QDateTime &at, const QString &remark, const QByteArray &photo) {
        NMSingleRecordModel r;
        r.categoryModel = category;
        r.categoryTitle = category ? category->title : QString();
        r.number = QStringLiteral("86.40");
        r.remark = remark;
        r.createdTime = at;
        r.dayStr = NMDateUtil::nm_YMDStringWithDate(at);
        r.accountName = QStringLiteral("DEFAULT");
        if (!photo.isEmpty())
            r.firstImageAsset = NMCreamAsset::createWithObject(r, QString::fromLatin1(NMCreamAsset::kPhotoKey), photo, true);
        store.actionAddRecord(r);
        return r.md5;
    };
    s.plain = add(kNow.addSecs(3600), {}, {});
    s.photo = add(kNow.addSecs(7200), QStringLiteral("A long remark about the dinner and who paid for what. ").repeated(40),
                  cameraPhoto());

    nm::AnimationManager::shared().reset(true);
    nm::NMHomeViewController::setNowForTesting([] { return kNow.addSecs(3 * 3600); });
    nm::NMFlowDetailController::registerScreen();
    s.host = std::make_unique<nm::WindowHost>();
    s.host->resize(375, 667);
    s.home = new nm::NMHomeViewController;
    s.nav = nm::NMBaseNavigationController::navigationControllerWithRootController(s.home, true);
    s.host->setRootViewController(s.nav);
    s.host->show();
    QCoreApplication::processEvents();
    nm::AnimationManager::shared().advance(3.0); // the entrance animation
    QCoreApplication::processEvents();
    return s;
}

void openDetail(benchmark::State &state, bool withPhoto)
{
    Screen &s = screen();
    const QString md5 = withPhoto ? s.photo : s.plain;
    for (auto _ : state) {
        nm::NMNummobookTableView *table = s.home->currentTableView();
        const int row = table->rowForRecord(md5);
        if (row < 0) {
            state.SkipWithError("the record's row is not on the page");
            break;
        }
        // A busy day's later rows lie below the fold: bring the row into view, as the user would.
        state.PauseTiming();
        table->setContentOffset(QPointF(0, std::max<qreal>(0, table->rectForRow(row).top() - 100)));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        s.home->proxy()->didSelectRow(table, row);
        QCoreApplication::processEvents(); // the first frame of the push
        // The push's animation time is not the cost: jump to its end and draw that frame.
        nm::AnimationManager::shared().advance(1.0);
        QCoreApplication::processEvents();
        auto *detail = qobject_cast<nm::NMFlowDetailController *>(s.nav->topViewController());
        if (!detail || !detail->contentView()->isInEndPosition()) {
            state.SkipWithError("the detail did not open");
            break;
        }
        state.PauseTiming();
        nm::AnimationManager::shared().advance(1.5);
        detail->close();
        nm::AnimationManager::shared().advance(1.5);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void BM_OpenDetailWithoutPhoto(benchmark::State &state) { openDetail(state, false); }
BENCHMARK(BM_OpenDetailWithoutPhoto)->Unit(benchmark::kMillisecond);

void BM_OpenDetailWith4000x3000PhotoAndLongRemark(benchmark::State &state) { openDetail(state, true); }
BENCHMARK(BM_OpenDetailWith4000x3000PhotoAndLongRemark)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    nmbench::RunOptions options;
    options.beforeShutdown = [] { screen().host.reset(); };
    return nmbench::runAppBenchmarks(argc, argv, options);
}
