/*
 * Sets its object name, hides the navigation bar and asks for full-screen modal presentation.
 */
#include "NMPhotoEditorNavController.h"

using namespace nm;

NMPhotoEditorNavController::NMPhotoEditorNavController(ViewController *root, QObject *parent)
    : NavigationController(root, parent)
{
    setObjectName(QStringLiteral("NMPhotoEditorNavController"));
    setNavigationBarHidden(true);
    setModalPresentationStyle(ModalPresentationStyle::FullScreen);
}
