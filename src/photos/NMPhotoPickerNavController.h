#pragma once
// The full-screen stack of the album picker, its root an NMPhotoPickerController. When it goes
// away it empties the loader's photo list and album cache.

#include "NMBaseNavigationController.h"

namespace nm {
class NMPhotoManager;
}
class NMPhotoPickerController;

class NMPhotoPickerNavController : public nm::NMBaseNavigationController {
    Q_OBJECT
public:
    // The manager may be null: the screens use the shared loader.
    explicit NMPhotoPickerNavController(nm::NMPhotoManager *manager = nullptr, QObject *parent = nullptr);
    ~NMPhotoPickerNavController() override;

    NMPhotoPickerController *pickerController() const;
};
