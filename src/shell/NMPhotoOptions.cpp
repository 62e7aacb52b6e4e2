/*
 * Keeps the one registered presenter in a function-local static and forwards present() to it, and
 * reads the image and the pending flag out of info maps.
 */
#include "NMPhotoOptions.h"

namespace nm {

namespace {
NMPhotoOptions::Presenter &presenterSlot()
{
    static NMPhotoOptions::Presenter presenter;
    return presenter;
}
} // namespace

void NMPhotoOptions::setPresenter(Presenter presenter)
{
    presenterSlot() = std::move(presenter);
}

bool NMPhotoOptions::isAvailable()
{
    return bool(presenterSlot());
}

bool NMPhotoOptions::present(ViewController *controller, const QImage &currentImage, CallBack callBack)
{
    // Without a presenter or a controller nothing is called and false tells the caller that
    // nothing was shown.
    if (!presenterSlot() || !controller)
        return false;
    presenterSlot()(controller, currentImage, std::move(callBack));
    return true;
}

QImage NMPhotoOptions::originalImage(const QVariantMap &info)
{
    return info.value(kNMPhotoOriginalImageKey).value<QImage>();
}

bool NMPhotoOptions::isPending(const QVariantMap &info)
{
    return info.value(kNMPhotoPendingKey).toBool();
}

} // namespace nm
