#pragma once
// Helpers the app adds to every object.

#include <QObject>
#include <QString>
#include <functional>

// Keeps handler with object (replacing an earlier one), calls it at once and again after every
// "kNotificationLanguageChanged" with the object and the current language's display name; ends
// when the object goes away.
void nm_setLanguageChangedHandler(QObject *object, std::function<void(QObject *, const QString &)> handler);
