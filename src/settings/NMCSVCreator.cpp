#include "NMCSVCreator.h"

#include "Database.h"
#include "Folders.h"
#include "NMDateUtil.h"
#include "NMNummoModel.h"
#include "NMSingleRecordModel.h"
#include "SaveFile.h"
#include "SharedQueues.h"
#include "StringExtensions.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <memory>
#include <set>

namespace {
std::atomic<bool> gExporting{false};
QString gFolderOverride;

nm::SerialQueue &exportQueue()
{
    return nm::sharedQueue(QStringLiteral("com.tovel.Nummo CVS Asynchronous Queue"));
}
} // namespace

QString NMCSVCreator::defaultFileName(const QDate &today)
{
    return QStringLiteral("Nummo_%1.csv").arg(today.toString(QStringLiteral("yyyyMMdd")));
}

QString NMCSVCreator::field(const QString &value, bool text)
{
    QString out = value;
    if (text && !out.isEmpty()) {
        const QChar first = out.at(0);
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
            out.prepend(QLatin1Char('\''));
    }
    if (out.contains(QLatin1Char(',')) || out.contains(QLatin1Char('"')) || out.contains(QLatin1Char('\r'))
        || out.contains(QLatin1Char('\n'))) {
        out.replace(QLatin1String("\""), QLatin1String("\"\""));
        out = QLatin1Char('"') + out + QLatin1Char('"');
    }
    return out;
}

QString NMCSVCreator::titleLine()
{
    QStringList fields;
    for (const QString &title : NMSingleRecordModel::titleFields())
        fields << field(title, true);
    return fields.join(QLatin1Char(','));
}

namespace {
// The texts of one record's line, from its stored values.
struct LineFields {
    QDateTime createdTime;
    QString categoryTitle;
    QString number;
    bool positive = false;
    QString expression;
    QString remark;
};

// Writes lines with the title row's texts and each category's tag looked up once.
class LineWriter {
public:
    QString line(const LineFields &r)
    {
        const QString time = r.createdTime.isValid() ? NMDateUtil::nm_dateStringFromDate(r.createdTime, {}) : QString();
        // Time and amount are the app's own texts: the amount is what the app counts, and a
        // stored text that does not read back as that stays in the remark.
        const auto [amount, remark] = NMSingleRecordModel::csvAmountAndRemark(r.number, r.positive, r.remark);
        QString out;
        out.reserve(64 + remark.size() + r.expression.size());
        out += NMCSVCreator::field(time, false);
        out += QLatin1Char(',');
        out += NMCSVCreator::field(tag(r.categoryTitle), true);
        out += QLatin1Char(',');
        out += NMCSVCreator::field(amount, false);
        out += QLatin1Char(',');
        out += NMCSVCreator::field(r.expression.isNull() ? QString(QLatin1String("")) : r.expression, true);
        out += QLatin1Char(',');
        out += NMCSVCreator::field(remark.isNull() ? QString(QLatin1String("")) : remark, true);
        // Columns a record has no value for (the location) stay empty.
        for (qsizetype i = 5; i < columns_; ++i)
            out += QLatin1Char(',');
        return out;
    }

private:
    QString tag(const QString &key)
    {
        if (key.isNull())
            return nm_tagWithTagKey(key);
        auto it = tags_.constFind(key);
        if (it == tags_.constEnd())
            it = tags_.insert(key, nm_tagWithTagKey(key));
        return *it;
    }
    QHash<QString, QString> tags_;
    const qsizetype columns_ = NMSingleRecordModel::titleFieldKeys().size();
};
} // namespace

QString NMCSVCreator::valueLine(const NMSingleRecordModel &record)
{
    LineWriter writer;
    return writer.line({record.createdTime, record.categoryTitle, record.number, record.positive, record.expression,
                        record.remark});
}

bool NMCSVCreator::writeCsvOfBook(nm::db::Database &db, const std::function<bool(const QByteArray &)> &sink,
                                  const Progress &progress)
{
    // Day keys: the live days, and the day of every live record (a record whose day object is
    // missing is still exported under its key); a day without records is an empty line. The
    // records are read in file order, one at a time, and only the exported values; the text
    // goes to sink in parts as it is made.
    nm::db::DbError error;
    std::set<QString, std::greater<>> dayKeys;
    for (const QVariantList &row :
         db.query<NMNummoModel>(QStringLiteral("deleted == false")).values({QStringLiteral("dayStr")}, &error))
        dayKeys.insert(row.value(0).toString());
    if (error)
        return false;
    const auto records = db.query<NMSingleRecordModel>(QStringLiteral("deleted == false"));
    const qint64 total = progress ? records.count(&error) : 0;
    if (error)
        return false;
    auto nextDay = dayKeys.begin();
    QByteArray out;
    out.reserve(kPartSize + 4096);
    bool sunk = true;
    // Hands over what is made once a part is full (and at the end).
    auto pass = [&](bool last) {
        if (sunk && (last || out.size() >= kPartSize)) {
            sunk = sink(out);
            out.resize(0);
        }
        return sunk;
    };
    LineWriter writer;
    bool titled = false;
    bool inDay = false;
    QString currentDay;
    qint64 written = 0;
    // Ends the open day and writes the empty days that come before day in the file.
    auto startDay = [&](const QString &day) {
        if (inDay)
            out += '\n';
        for (; nextDay != dayKeys.end() && *nextDay > day; ++nextDay)
            out += '\n';
        if (nextDay != dayKeys.end() && *nextDay == day)
            ++nextDay;
        currentDay = day;
        inDay = true;
    };
    const bool read = records.sorted(QStringLiteral("dayStr"), false)
                          .sorted(QStringLiteral("createdTime"), false)
                          .forEachValues({QStringLiteral("dayStr"), QStringLiteral("createdTime"), QStringLiteral("categoryTitle"),
                                          QStringLiteral("number"), QStringLiteral("positive"), QStringLiteral("expression"),
                                          QStringLiteral("remark")},
                                         [&](const QVariantList &row) {
                                             const QString day = row.at(0).toString();
                                             if (!inDay || day != currentDay)
                                                 startDay(day);
                                             if (!titled) {
                                                 out += titleLine().toUtf8();
                                                 out += '\n';
                                                 titled = true;
                                             }
                                             out += writer
                                                        .line({row.at(1).toDateTime(), row.at(2).toString(),
                                                               row.at(3).toString(), row.at(4).toBool(), row.at(5).toString(),
                                                               row.at(6).toString()})
                                                        .toUtf8();
                                             out += '\n';
                                             if (progress && ++written % kProgressStep == 0)
                                                 progress(written, total);
                                             return pass(false);
                                         },
                                         &error);
    if (!sunk || !read || error)
        return false;
    if (inDay)
        out += '\n';
    for (; nextDay != dayKeys.end(); ++nextDay)
        out += '\n';
    if (progress)
        progress(written, total);
    return pass(true);
}

QByteArray NMCSVCreator::csvOfBook(nm::db::Database &db)
{
    QByteArray whole;
    writeCsvOfBook(db, [&whole](const QByteArray &part) {
        whole += part;
        return true;
    });
    return whole;
}

bool NMCSVCreator::writeBookFile(nm::db::Database &db, const QString &folder, const QString &name, const Progress &progress)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    // Written beside the file and put in its place only once whole and flushed: a failed write
    // (a full disk) leaves no part of a file, and an earlier export stays as it was.
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool written = writeCsvOfBook(
        db, [&file](const QByteArray &part) { return file.write(part) == part.size(); }, progress);
    if (!written || !file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return false;
    }
    return file.commit();
}

bool NMCSVCreator::writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    return nm::replaceFileContents(QDir(folder).filePath(name), bytes);
}

void NMCSVCreator::setFolderForTesting(const QString &folder) { gFolderOverride = folder; }

QString NMCSVCreator::folder() { return gFolderOverride.isEmpty() ? nm::Folders::caches() : gFolderOverride; }

bool NMCSVCreator::isExporting() { return gExporting.load(); }

bool NMCSVCreator::exportBook(std::function<void(const QString &, const QString &)> done, std::function<void(int)> progress)
{
    bool expected = false;
    if (!gExporting.compare_exchange_strong(expected, true))
        return false;
    const QString dir = folder();
    const QString name = defaultFileName();
    exportQueue().async([dir, name, done, progress] {
        bool ok = false;
        // Progress is told on the main thread, once a step of it has passed.
        auto told = std::make_shared<std::atomic<int>>(-1);
        const Progress tell = [progress, told](qint64 written, qint64 total) {
            const int percent = total > 0 ? int(std::min<qint64>(100, written * 100 / total)) : 100;
            if (!progress || told->exchange(percent) == percent)
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [progress, percent] { progress(percent); }, Qt::QueuedConnection);
        };
        if (nm::db::Database *db = nm::db::Database::defaultDatabase())
            ok = writeBookFile(*db, dir, name, tell);
        nm::db::Database::closeThreadDatabases();
        const QString path = ok ? QDir(dir).filePath(name) : QString();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [path, name, done] {
                gExporting = false;
                if (done)
                    done(path, name);
            },
            Qt::QueuedConnection);
    });
    return true;
}
