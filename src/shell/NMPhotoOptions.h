#pragma once
// The way a screen gets a photo without knowing the photo screens: the program registers the
// presenter of the photo options (take a photo, choose one), and a screen asks it to show them
// over itself. The callback receives the info map with the image under
// kNMPhotoOriginalImageKey and a flag; nothing is called when the user cancels. A photo that
// takes a while to read is announced first by a map with kNMPhotoPendingKey set; the map with
// its image follows, or, when it cannot be had, a map with neither. A newer pick of the same
// screen, or the screen going away, drops it. Main thread.

#include "ViewController.h"

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace nm {

inline const QString kNMPhotoOriginalImageKey = QStringLiteral("UIImagePickerControllerOriginalImage");
inline const QString kNMPhotoPendingKey = QStringLiteral("NMPhotoPending");

class NMPhotoOptions {
public:
    using CallBack = std::function<void(const QVariantMap &info, bool flag)>;
    using Presenter = std::function<void(ViewController *controller, const QImage &currentImage, CallBack callBack)>;

    // Installs (or with an empty presenter removes) the presenter.
    static void setPresenter(Presenter presenter);
    static bool isAvailable();
    // Shows the options over controller; false (and nothing shown) without a presenter.
    static bool present(ViewController *controller, const QImage &currentImage, CallBack callBack);
    // The image of an info map (null when it holds none).
    static QImage originalImage(const QVariantMap &info);
    // Whether an info map announces a photo still being read.
    static bool isPending(const QVariantMap &info);
};

} // namespace nm
