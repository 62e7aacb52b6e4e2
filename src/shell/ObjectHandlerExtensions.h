#pragma once
// What the app adds to every object besides the language handler (ObjectExtensions.h): a theme
// handler, localised texts of labels and buttons that follow the language, one delayed block
// per object, and notification blocks that end with their owner.

#include "ThemeVersion.h"

#include <QObject>
#include <QString>
#include <functional>

namespace nm {

struct Notification;

// Keeps handler with object (replacing an earlier one), calls it at once and again on every
// theme-changing notification with the current theme version; ends when the object goes away.
void nm_setUserInterfaceStyleChangedHandler(QObject *object, std::function<void(QObject *, ThemeVersion)> handler);

// For a QLabel, an nm::Label or a button only (ignored otherwise): keeps the localisation key
// and sets the text (title) from it now and after every language change. Replaces the
// object's language handler.
void nm_setGlossmerKey(QObject *object, const QString &key);
QString nm_glossmerKey(const QObject *object);

// Runs block after delay seconds of the animation clock, unless the object goes first or a
// later call replaces it; nm_cancelPerformBlock drops the pending block.
void nm_performBlock(QObject *object, std::function<void()> block, double delay);
void nm_cancelPerformBlock(QObject *object);

// Observes the notification (any sender) on the main thread until the object goes away.
void nm_addNotifications(QObject *object, const QString &name, std::function<void(const Notification &)> block);

} // namespace nm
