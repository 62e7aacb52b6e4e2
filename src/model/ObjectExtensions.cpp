/*
 * Binds one language-change handler to a QObject. The observer token is stored as a dynamic
 * property on the object, so a later call finds and removes the earlier observer before adding the
 * new one. The handler also runs once straight away with the current language.
 */
#include "ObjectExtensions.h"

#include "Glossmer.h"
#include "NotificationCenter.h"

#include <QVariant>

namespace {
constexpr const char *kTokenProperty = "nm_languageChangedToken";
}

void nm_setLanguageChangedHandler(QObject *object, std::function<void(QObject *, const QString &)> handler)
{
    if (!object)
        return;
    auto &center = nm::NotificationCenter::defaultCenter();
    const QVariant previous = object->property(kTokenProperty);
    if (previous.isValid())
        center.removeObserver(previous.value<nm::NotificationCenter::Token>());
    // An empty handler only removes the old observer and clears the stored token.
    if (!handler) {
        object->setProperty(kTokenProperty, QVariant());
        return;
    }
    const auto token = center.addObserver(object, QString::fromLatin1(kNotificationLanguageChanged),
                                          [object, handler](const nm::Notification &) {
                                              handler(object, Glossmer::sharedInstance().currentLanguage());
                                          });
    object->setProperty(kTokenProperty, QVariant::fromValue(token));
    handler(object, Glossmer::sharedInstance().currentLanguage());
}
