/*
 * Holds one icon choice and marks it selected when it is the icon in use.
 */
#include "IconPickItem.h"

#include "AlternateAppIcon.h"

namespace nm {

IconPickItem::IconPickItem(const QString &name, const QString &appIconName, const QImage &image,
                           bool selected)
    : name_(name), appIconName_(appIconName), image_(image), selected_(selected)
{
    const QString current = AlternateAppIcon::alternateIconName();
    if (appIconName_ == current)
        selected_ = true;
    // Only ever raises the flag. A whitespace-only name matches the primary icon when no alternate
    // is set.
    if (appIconName_.trimmed().isEmpty() && current.isEmpty())
        selected_ = true;
}

} // namespace nm
