/*
 * Builds a full-screen navigation stack with an NMPhotoPickerController as its root and the bar
 * hidden; the manager argument is ignored, and destruction empties the shared loader's temporary
 * photo list and albums.
 */
#include "NMPhotoPickerNavController.h"

#include "NMPhotoManager.h"
#include "NMPhotoPickerController.h"

using namespace nm;

NMPhotoPickerNavController::NMPhotoPickerNavController(NMPhotoManager *, QObject *parent)
    : NMBaseNavigationController(new NMPhotoPickerController, parent)
{
    setObjectName(QStringLiteral("NMPhotoPickerNavController"));
    setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    // The picker screen draws its own bar.
    setNavigationBarHidden(true);
}

NMPhotoPickerNavController::~NMPhotoPickerNavController()
{
    NMPhotoManager &manager = NMPhotoManager::sharedManager();
    manager.removeAllTempList();
    manager.removeAllAlbums();
}

NMPhotoPickerController *NMPhotoPickerNavController::pickerController() const
{
    const auto list = viewControllers();
    // Null when the stack is empty or its first screen is not an NMPhotoPickerController.
    return list.isEmpty() ? nullptr : qobject_cast<NMPhotoPickerController *>(list.first());
}
