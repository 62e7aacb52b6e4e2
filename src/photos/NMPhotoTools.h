#pragma once
// The photo library's permission step before a picker touches the library, and the alert shown
// when the pictures folder cannot be read: "cancel" closes it, "setting" asks the desktop to
// open the pictures folder in its file manager (an error toast when nothing opens it).

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>

namespace nm {
class PopupController;
class ViewController;
}

class NMPhotoTools {
public:
    // Status: 0 not determined, 1 restricted, 2 denied, 3 authorised. The handler gets the
    // status on the main thread; any status but 3 also shows the alert on controller, and
    // alertClosed runs once it has gone (at once when there is nowhere to show it).
    static void requestAuthorization(nm::ViewController *controller, std::function<void(int status)> handler,
                                     std::function<void()> alertClosed = {});
    // Null when it waits for a screen transition to end first.
    static nm::PopupController *showNoAuthorizedAlert(nm::ViewController *controller, std::function<void()> closed = {});

    // The error text of a photo that could not be had: a download that failed can be tried
    // again ("pp_download_failed"); a photo on this machine that cannot be read cannot
    // ("pp_photo_unreadable"). wasInCloud: the photo was not on this machine when asked for.
    static QString failureText(bool wasInCloud, const QVariantMap &info);

    // Opens the pictures folder in the desktop's file manager; false when nothing opened it.
    static bool openPicturesFolder();
    // How a folder is handed to the desktop (QDesktopServices::openUrl unless set; tests).
    using UrlOpener = std::function<bool(const QUrl &url)>;
    static void setUrlOpener(UrlOpener opener);
};
