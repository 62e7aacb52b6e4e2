#pragma once
// A screen that offers a view (its back button) to fade out while it is dragged away.

class QWidget;

namespace nm {

class NMPresentDismissProtocol {
public:
    virtual ~NMPresentDismissProtocol() = default;
    virtual QWidget *fadeOutBackItem() = 0;
};

} // namespace nm
