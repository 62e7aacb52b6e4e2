#pragma once
// The way a screen gets a photo without knowing the photo screens: the program registers the
// presenter of the photo options (take a photo, choose one), and a screen asks it to show them
// over itself. The callback receives the info map with the image under
// kNMPhotoOriginalImageKey and a flag; nothing is called when the user cancels. Main thread.

#include "ViewController.h"

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace nm {

inline const QString kNMPhotoOriginalImageKey = QStringLiteral("UIImagePickerControllerOriginalImage");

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
};

} // namespace nm
