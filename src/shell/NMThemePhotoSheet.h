#pragma once
// The photo sheet of the theme picker: a panel over the lower half of the host screen in which
// the user picks a photo as the home background. The photo feature makes it, registered as the
// screen "NMThemePhotoPicker"; the picker makes one on first need and keeps it.
//
// A tap on a photo reports its thumbnail at once (didSelectPhotoHandler), then fetches it at
// the size a stored background has, upright, and reports that on the main thread
// (didFetchLargeImageCompletion); a fetch that fails (not one cancelled by a later tap)
// reports didFailLargeImageHandler with the error text instead, and the host shows it. Closing
// calls willDismissHandler first; a fetch still running goes on and reports after the sheet
// has closed, and also after the sheet is gone (to the handlers set when it was asked).

#include "NMBaseController.h"

#include <QImage>
#include <functional>

namespace nm {

class NMThemePhotoSheet : public NMBaseController {
    Q_OBJECT
public:
    static inline const QString kScreenName = QStringLiteral("NMThemePhotoPicker");

    explicit NMThemePhotoSheet(QObject *parent = nullptr) : NMBaseController(parent) {}

    // Shows the sheet as a child of host, over the lower half of its view.
    virtual void showInViewController(ViewController *host) = 0;
    // Closes the sheet (its close button).
    virtual void dismiss() = 0;
    // Whether the sheet is on screen (from show until dismiss).
    virtual bool isShown() const = 0;

    std::function<void(const QImage &thumbnail)> didSelectPhotoHandler;
    std::function<void(const QImage &image)> didFetchLargeImageCompletion;
    std::function<void(const QString &errorText)> didFailLargeImageHandler;
    std::function<void()> willDismissHandler;
};

} // namespace nm
