#pragma once
// The stack that hosts the crop-and-rotate editor over the preview: no bar (the editor draws its
// own), presented over the whole window.

#include "NavigationController.h"

class NMPhotoEditorNavController : public nm::NavigationController {
    Q_OBJECT
public:
    explicit NMPhotoEditorNavController(nm::ViewController *root = nullptr, QObject *parent = nullptr);
};
