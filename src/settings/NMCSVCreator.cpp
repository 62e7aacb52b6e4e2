#include "NMCSVCreator.h"

#include "Database.h"
#include "Folders.h"
#include "NMAmount.h"
#include "NMNummoModel.h"
#include "NMSingleRecordModel.h"
#include "SharedQueues.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QSet>
#include <atomic>
#include <map>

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

QString NMCSVCreator::valueLine(const NMSingleRecordModel &record)
{
    const QStringList titles = NMSingleRecordModel::titleFields();
    const QMap<QString, QString> values = record.valueFields();
    bool plainAmount = false;
    NMAmount::centsFromText(record.number, &plainAmount);
    QStringList fields;
    for (int i = 0; i < titles.size(); ++i) {
        // Time and amount are the app's own texts; the amount is text when its stored number is not a
        // plain decimal.
        const bool text = i == 1 || i >= 3 || (i == 2 && !plainAmount);
        fields << field(values.value(titles.at(i)), text);
    }
    return fields.join(QLatin1Char(','));
}

QByteArray NMCSVCreator::csvOfBook(nm::db::Database &db)
{
    // Day keys: the live days, and the day of every live record (a record whose day object is
    // missing is still exported under its key).
    std::map<QString, std::vector<NMSingleRecordModel>, std::greater<>> days;
    for (const QVariantList &row : db.query<NMNummoModel>(QStringLiteral("deleted == false")).values({QStringLiteral("dayStr")}))
        days[row.value(0).toString()];
    const auto records = db.query<NMSingleRecordModel>(QStringLiteral("deleted == false"))
                             .sorted(QStringLiteral("dayStr"), false)
                             .sorted(QStringLiteral("createdTime"), false)
                             .all();
    for (const NMSingleRecordModel &record : records)
        days[record.dayStr].push_back(record);
    QString out;
    bool titled = false;
    for (const auto &[day, list] : days) {
        for (const NMSingleRecordModel &record : list) {
            if (!titled) {
                out += titleLine() + QLatin1Char('\n');
                titled = true;
            }
            out += valueLine(record) + QLatin1Char('\n');
        }
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

bool NMCSVCreator::writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void NMCSVCreator::setFolderForTesting(const QString &folder) { gFolderOverride = folder; }

QString NMCSVCreator::folder() { return gFolderOverride.isEmpty() ? nm::Folders::caches() : gFolderOverride; }

bool NMCSVCreator::isExporting() { return gExporting.load(); }

bool NMCSVCreator::exportBook(std::function<void(const QString &, const QString &)> done)
{
    bool expected = false;
    if (!gExporting.compare_exchange_strong(expected, true))
        return false;
    const QString dir = folder();
    const QString name = defaultFileName();
    exportQueue().async([dir, name, done] {
        bool ok = false;
        if (nm::db::Database *db = nm::db::Database::defaultDatabase())
            ok = writeFile(dir, name, csvOfBook(*db));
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
