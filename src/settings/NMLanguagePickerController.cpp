#include "NMLanguagePickerController.h"

#include "Glossmer.h"
#include "NMCacheManager.h"
#include "NotificationCenter.h"

namespace nm {

NMLanguagePickerController::NMLanguagePickerController(QObject *parent)
    : NMPickerListController(QStringLiteral("language"), parent)
{
}

QStringList NMLanguagePickerController::rowTitles() const { return Glossmer::availableLanguagesArray(); }

void NMLanguagePickerController::didSelectRow(int index)
{
    // A refused language stores nothing; the currency may follow the language either way.
    Glossmer::sharedInstance().setLanguage(rowTitles().at(index));
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kCurrencyDidChangeNotification));
    dismissPopup();
}

} // namespace nm
