#pragma once
// Where the local service stand-ins keep their files: "<documents>/Services/<name>".
// Small JSON documents written atomically.

#include <QJsonObject>
#include <QString>

namespace nm::ServiceStore {
QString folder();
QString path(const QString &fileName);
QJsonObject readJson(const QString &fileName);
bool writeJson(const QString &fileName, const QJsonObject &object);
// Appends one line (a newline is added) to a log file.
bool appendLine(const QString &fileName, const QString &line);
} // namespace nm::ServiceStore
