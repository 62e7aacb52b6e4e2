// The widgets' figures reader: whatever the app-group suite file holds, it is read once per look
// and every figure is a text read as stored or the fallback, the progress is finite, the day
// rules agree with the texts, reading twice gives the same, a file that cannot be read holds no
// figure (and one that QSettings could not read safely always reads so), and reading never
// changes the file or leaves a file behind.

#include "DayFigures.h"
#include "FuzzSupport.h"
#include "IniSafety.h"
#include "WidgetData.h"

#include <QDir>
#include <QFile>
#include <cmath>

namespace {

QString root;

struct Figures {
    nm::WidgetFigures::State state = nm::WidgetFigures::State::Missing;
    QString todayCost, todayEarn, monthCost, monthEarn, budgetRest, period;
    float progress = 0;
    std::optional<QString> today, month;
    bool operator==(const Figures &) const = default;
};

Figures readAll()
{
    const quint64 loads = nm::WidgetData::loadCount();
    const nm::WidgetFigures f = nm::WidgetData::load();
    NM_FUZZ_CHECK(nm::WidgetData::loadCount() == loads + 1);
    return {f.state(),     f.todayCost(),  f.todayEarn(),         f.monthCost(),      f.monthEarn(),
            f.budgetRest(), f.budgetPeriodTitle(), f.budgetProgress(), f.todayValue(), f.monthValue()};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    root = nmfuzz::setUpFolders();
    nmfuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = nm::WidgetData::suitePath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
            nmfuzz::fail("the suite file can be written", __FILE__, __LINE__);
    }
    const QStringList before = nmfuzz::filesBelow(root);

    const Figures figures = readAll();
    NM_FUZZ_CHECK(figures.state != nm::WidgetFigures::State::Missing);
    NM_FUZZ_CHECK(nm::WidgetFigures::fromBytes(bytes).state() == figures.state);
    if (bytes.size() > nm::WidgetData::kMaxSuiteBytes || nm::iniMayHoldUnsafeValue(bytes))
        NM_FUZZ_CHECK(figures.state == nm::WidgetFigures::State::Unreadable);
    if (figures.state == nm::WidgetFigures::State::Unreadable) {
        const QString none = nm::WidgetData::defaultAmount();
        NM_FUZZ_CHECK(!figures.today && !figures.month && figures.progress == 0);
        NM_FUZZ_CHECK(figures.todayCost == none && figures.monthEarn == none && figures.budgetRest == none);
    }
    NM_FUZZ_CHECK(std::isfinite(figures.progress));
    NM_FUZZ_CHECK(nm::WidgetData::parseProgress(QString::number(figures.progress, 'g', 9)) == figures.progress);
    NM_FUZZ_CHECK(readAll() == figures);

    // The today view's texts follow the day rules.
    const QString todayKey = nm::todayKey();
    const nm::TodayViewTexts texts = nm::todayViewTexts(figures.today, figures.month, todayKey);
    switch (nm::freshness(figures.today, todayKey)) {
    case nm::Freshness::Today:
        NM_FUZZ_CHECK(figures.today->startsWith(texts.today + QLatin1Char(';')) && texts.month == figures.month.value_or(QStringLiteral("$0.00")));
        break;
    case nm::Freshness::ThisMonth:
        NM_FUZZ_CHECK(texts.today == QLatin1String("0.00") && texts.month == figures.month.value_or(QStringLiteral("$0.00")));
        break;
    case nm::Freshness::Stale:
        NM_FUZZ_CHECK(texts.today == QLatin1String("0.00") && texts.month == QLatin1String("0.00"));
        break;
    case nm::Freshness::Unknown:
        NM_FUZZ_CHECK(!figures.today || figures.today->count(QLatin1Char(';')) != 1);
        break;
    }

    // Reading wrote nothing: the file is as it was and no copy is left.
    QFile file(path);
    NM_FUZZ_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == bytes);
    NM_FUZZ_CHECK(nmfuzz::filesBelow(root) == before);
    return 0;
}
