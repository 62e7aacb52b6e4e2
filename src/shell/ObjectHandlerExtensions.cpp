/*
 * Per-object state is kept in dynamic properties: a theme observer token, a localisation key and
 * the id of a pending delayed block. Before storing a new value, each setter reads the old
 * property so it can remove the old observer or cancel the pending block, which keeps at most one
 * of each per object.
 */
#include "ObjectHandlerExtensions.h"

#include "AnimationManager.h"
#include "Glossmer.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "ObjectExtensions.h"
#include "ThemeManager.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVariant>

namespace nm {

namespace {
constexpr const char *kStyleTokenProperty = "nm_userInterfaceStyleToken";
constexpr const char *kGlossmerKeyProperty = "nm_glossmerKey";
constexpr const char *kAfterBlockProperty = "nm_afterBlockId";
} // namespace

void nm_setUserInterfaceStyleChangedHandler(QObject *object, std::function<void(QObject *, ThemeVersion)> handler)
{
    if (!object)
        return;
    auto &center = NotificationCenter::defaultCenter();
    const QVariant previous = object->property(kStyleTokenProperty);
    // Removing the earlier observer first keeps only one theme handler per object.
    if (previous.isValid())
        center.removeObserver(previous.value<NotificationCenter::Token>());
    // An empty handler only removes the old observer and clears the token.
    if (!handler) {
        object->setProperty(kStyleTokenProperty, QVariant());
        return;
    }
    const auto token = center.addObserver(object, kNightVersionThemeChangingNotification,
                                          [object, handler](const Notification &) {
                                              handler(object, ThemeManager::sharedInstance().themeVersion());
                                          });
    object->setProperty(kStyleTokenProperty, QVariant::fromValue(token));
    // The handler is called once right away, so the current theme applies without waiting for a
    // change.
    handler(object, ThemeManager::sharedInstance().themeVersion());
}

void nm_setGlossmerKey(QObject *object, const QString &key)
{
    auto *qlabel = qobject_cast<QLabel *>(object);
    auto *label = qobject_cast<Label *>(object);
    auto *button = qobject_cast<QAbstractButton *>(object);
    // Objects of other types are ignored and get no key property. If several casts succeed, the
    // text is set through the first in the order QLabel, Label, button.
    if (!qlabel && !label && !button)
        return;
    object->setProperty(kGlossmerKeyProperty, key);
    // The key is captured by value, and the text is looked up again on each language change.
    nm_setLanguageChangedHandler(object, [qlabel, label, button, key](QObject *, const QString &) {
        const QString text = Glossmer::sharedInstance().localizedStringForKey(key);
        if (qlabel)
            qlabel->setText(text);
        else if (label)
            label->setText(text);
        else
            button->setText(text);
    });
}

QString nm_glossmerKey(const QObject *object)
{
    return object ? object->property(kGlossmerKeyProperty).toString() : QString();
}

void nm_performBlock(QObject *object, std::function<void()> block, double delay)
{
    if (!object)
        return;
    // Any pending block is cancelled first, so a later call replaces the earlier one; an empty
    // block therefore just cancels.
    nm_cancelPerformBlock(object);
    if (!block)
        return;
    const quint64 id = AnimationManager::shared().after(object, delay, [object, block] {
        // The property is cleared before the block runs, so the block can schedule a new one
        // without that id being wiped afterwards.
        object->setProperty(kAfterBlockProperty, QVariant());
        block();
    });
    object->setProperty(kAfterBlockProperty, QVariant::fromValue(id));
}

void nm_cancelPerformBlock(QObject *object)
{
    if (!object)
        return;
    const QVariant pending = object->property(kAfterBlockProperty);
    if (pending.isValid())
        AnimationManager::shared().cancel(pending.value<quint64>());
    // The property is cleared even when no block was pending.
    object->setProperty(kAfterBlockProperty, QVariant());
}

void nm_addNotifications(QObject *object, const QString &name, std::function<void(const Notification &)> block)
{
    if (!object || !block)
        return;
    // Delivery is forced onto the main thread, whichever thread posts the notification.
    NotificationCenter::defaultCenter().addObserver(object, name, std::move(block),
                                                    NotificationCenter::Delivery::MainThread);
}

} // namespace nm
