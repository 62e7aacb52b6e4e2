#include "NMBaseController.h"

#include "ColorExtensions.h"
#include "ThemeManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPalette>

namespace nm {

NMBaseController::NMBaseController(QObject *parent) : ViewController(parent) {}

void NMBaseController::viewDidLoad()
{
    ViewController::viewDidLoad();
    QWidget *v = view();
    v->setAutoFillBackground(true);
    // The default background, unless the view brought its own (a view made in loadView that
    // set its colour picker; dk_setBackgroundColorPicker binds the same role).
    const QString role = QStringLiteral("backgroundColor");
    if (!ThemeManager::sharedInstance().hasBinding(v, role))
        ThemeManager::sharedInstance().bind(v, role, [v](ThemeVersion version) {
            QPalette pal = v->palette();
            pal.setColor(QPalette::Window, dk_backgroundColor().color(version));
            v->setPalette(pal);
        });
    v->installEventFilter(this);
    setupSubviews();
    setupDefaultData();
    // Back buttons follow the theme version.
    ThemeManager::sharedInstance().bind(v, QStringLiteral("backButtonTint"), [this](ThemeVersion) { tintBackButton(); });
}

bool NMBaseController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::ApplicationPaletteChange) {
        const bool light = QApplication::palette().color(QPalette::Window).lightness() >= 128;
        traitCollectionDidChange(light);
    }
    return ViewController::eventFilter(watched, event);
}

void NMBaseController::traitCollectionDidChange(bool light)
{
    ThemeManager::sharedInstance().setThemeVersion(light ? ThemeVersion::Normal : ThemeVersion::Night);
    userInterfaceStyleDidChange(light);
}

void NMBaseController::userInterfaceStyleDidChange(bool)
{
    tintBackButton();
}

void NMBaseController::tintBackButton()
{
    QWidget *button = getBackButton();
    if (!button)
        return;
    const QColor tint = dk_normalBackButtonColor().color(ThemeManager::sharedInstance().themeVersion());
    // Glyph buttons read their tint from the foreground role; others from the palette too.
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, tint);
    pal.setColor(QPalette::WindowText, tint);
    button->setPalette(pal);
    button->setProperty("tintColor", tint);
    button->update();
}

} // namespace nm
