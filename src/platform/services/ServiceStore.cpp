/*
 * Maps service file names into the Services folder under documents, and reads, atomically rewrites
 * or appends those files.
 */
#include "ServiceStore.h"

#include "Folders.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace nm::ServiceStore {

QString folder()
{
    const QString dir = Folders::documents() + QStringLiteral("/Services");
    // Created on every lookup, so callers never meet a missing folder.
    QDir().mkpath(dir);
    return dir;
}

QString path(const QString &fileName) { return folder() + '/' + fileName; }

QJsonObject readJson(const QString &fileName)
{
    QFile file(path(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing file, invalid JSON or a non-object top level all yield an empty object.
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeJson(const QString &fileName, const QJsonObject &object)
{
    QSaveFile file(path(fileName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // QSaveFile writes to a temporary file and swaps it in on commit; if anything fails, the old
    // file stays.
    return file.commit();
}

bool appendLine(const QString &fileName, const QString &line)
{
    QFile file(path(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = (line + '\n').toUtf8();
    // Succeeds only when every byte is written and flushed.
    return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace nm::ServiceStore
