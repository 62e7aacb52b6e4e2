/*
 * Lists the seven short weekday names, Sunday first, and stores a pick as its row plus one, so
 * Sunday is 1 and Saturday 7.
 */
#include "NMWeekStartsOnPickerController.h"

#include "Glossmer.h"
#include "NMCacheManager.h"
#include "NotificationCenter.h"

namespace nm {

NMWeekStartsOnPickerController::NMWeekStartsOnPickerController(QObject *parent)
    : NMPickerListController(QStringLiteral("week_starts_on"), parent)
{
    for (const char *key : {"sunday_short", "monday_short", "tuesday_short", "wednesday_short", "thursday_short",
                            "friday_short", "saturday_short"})
        dataList_ << NMLocalizedString(QString::fromLatin1(key));
}

void NMWeekStartsOnPickerController::didSelectRow(int index)
{
    auto &cache = NMCacheManager::sharedInstance();
    // The value is set before the notification is posted, so its observers read the new first
    // weekday; picking Monday (row 1) stores 2.
    cache.setWeekStartsOn(index + 1);
    cache.setObject(index + 1, NMCacheManager::weekStartsOnCacheKey());
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kWeekStartsOnDayDidChangeNotification));
    dismissPopup();
}

} // namespace nm
