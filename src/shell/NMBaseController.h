#pragma once
// Base of every full-screen screen: the view takes the themed background, then setupSubviews
// builds it and setupDefaultData loads its data. A change of the desktop's light or dark
// appearance sets the theme version and calls userInterfaceStyleDidChange; the back button
// (getBackButton) follows the theme version.

#include "ViewController.h"

#include <QPointer>

class QAbstractButton;

namespace nm {

class NMBaseController : public ViewController {
    Q_OBJECT
public:
    explicit NMBaseController(QObject *parent = nullptr);

    // Hooks, in this order of use.
    virtual void setupSubviews() {}
    virtual void setupDefaultData() {}
    virtual QWidget *getBackButton() { return nullptr; }
    // light: the appearance is light.
    virtual void userInterfaceStyleDidChange(bool light);

    // Called when the desktop's appearance changes (light: the new appearance is light).
    void traitCollectionDidChange(bool light);

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tintBackButton();
};

} // namespace nm
