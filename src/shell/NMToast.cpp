/*
 * Everything here drives the single shared ProgressHud. Each toast and loading call first runs
 * configure, which sets font, border width and images only once. It then sets the mask type and
 * border colour for that call and asks the HUD to show. A toast's type picks its border colour and
 * HUD kind from two parallel tables kept in the enum's Info, Error, Success order. lightMode and
 * darkMode set the HUD's own colours, and topMessage uses a separate MessageBanner with the same
 * display duration. All calls share one HUD, so each one overrides the settings of the last.
 */
#include "NMToast.h"

#include "NMDatabase.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "MessageBanner.h"
#include "PhoneWindow.h"
#include "PickerSetters.h"
#include "ProgressHud.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

namespace nm {

namespace {

QColor hex(const char *text)
{
    return QColor(QString::fromLatin1(text));
}

// The HUD images "hud_info", "hud_success" and "hud_error", drawn once.
QPixmap hudImage(const QString &name)
{
    // A 56-pixel pixmap at device pixel ratio 2 gives a 28 x 28 logical canvas. The ring spans 1.5
    // to 26.5, and the 2.2 pen adds 1.1 on each side, so it ends at 27.6 and stays inside.
    const int size = 56;
    QPixmap pixmap(size, size);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(1.5, 1.5, 25, 25);
    // Any name other than success or error gets the info blue, so an unknown name draws the info
    // glyph.
    QColor color = name == QLatin1String("hud_success") ? hex("#12af23")
                   : name == QLatin1String("hud_error") ? hex("#ff8907")
                                                        : hex("#1043CE");
    p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawEllipse(r);
    if (name == QLatin1String("hud_success")) {
        QPainterPath tick;
        tick.moveTo(8.5, 14.5);
        tick.lineTo(12.5, 18.5);
        tick.lineTo(20, 10.5);
        p.drawPath(tick);
    } else if (name == QLatin1String("hud_error")) {
        p.drawLine(QPointF(10, 10), QPointF(19, 19));
        p.drawLine(QPointF(19, 10), QPointF(10, 19));
    } else {
        // The info glyph is a vertical stroke with a small filled dot above it.
        p.drawLine(QPointF(14, 12.5), QPointF(14, 20));
        p.setBrush(color);
        p.drawEllipse(QPointF(14, 8.5), 0.6, 0.6);
    }
    return pixmap;
}

// configure must run before the border colour is set here; the other order would let a first-time
// configure reset the border to the info blue.
void show(const char *border, ProgressHud::MaskType mask)
{
    NMToast::configure();
    ProgressHud &hud = ProgressHud::shared();
    hud.setMaskType(mask);
    hud.setBorderColor(hex(border));
}

} // namespace

void NMToast::configure()
{
    ProgressHud &hud = ProgressHud::shared();
    // A positive border width means configure has already run, because it sets 0.75 below. Later
    // calls then keep the font and images, and keep the border colour that show chose.
    if (hud.borderWidth() > 0)
        return;
    hud.setHudFont(appFont(17));
    hud.setBorderColor(hex("#1043CE"));
    hud.setBorderWidth(0.75);
    hud.setImages(hudImage(QStringLiteral("hud_info")), hudImage(QStringLiteral("hud_success")),
                  hudImage(QStringLiteral("hud_error")));
}

void NMToast::toastInfo(const QString &text, int type)
{
    toastWithAction(text, type, QString(), {});
}

void NMToast::toastWithAction(const QString &text, int type, const QString &actionTitle, std::function<void()> action)
{
    static const char *borders[] = {"#1043CE", "#ff8907", "#12af23"};
    static const ProgressHud::Kind kinds[] = {ProgressHud::Kind::Info, ProgressHud::Kind::Error,
                                              ProgressHud::Kind::Success};
    // Types outside 0..2 are clamped, so -1 shows as Info and 5 as Success.
    const int kind = std::clamp(type, 0, 2);
    show(borders[kind], ProgressHud::MaskType::None);
    ProgressHud::shared().showMessage(kinds[kind], text, actionTitle, std::move(action));
}

void NMToast::showLoadingWithInfo(const QString &text)
{
    // Loading uses a grey border and the Clear mask, while toasts use None; this is how the
    // indicator blocks clicks and toasts do not.
    show("#cccccc", ProgressHud::MaskType::Clear);
    ProgressHud::shared().showLoading(text);
}

void NMToast::showLoading()
{
    show("#cccccc", ProgressHud::MaskType::Clear);
    ProgressHud::shared().showLoading();
}

void NMToast::dismissLoading()
{
    ProgressHud::shared().dismiss();
}

bool NMToast::endLoadingOfWrite(bool ok)
{
    // The dismiss must come first: since any call replaces what the HUD shows, dismissing after
    // the error toast would hide that toast.
    dismissLoading();
    if (!ok)
        toastErrorInfo(NMDatabase::saveFailedText(QStringLiteral("save_record_failed")));
    return ok;
}

void NMToast::setShowContainer(QWidget *container)
{
    ProgressHud::shared().setContainerView(container);
}

void NMToast::clearContainer()
{
    ProgressHud::shared().setContainerView(nullptr);
}

void NMToast::topMessage(const QString &text)
{
    // The banner stays for as long as a toast of the same text would.
    auto *banner = new MessageBanner(text, nm_normalFontWithSize(14));
    dk_setColorPicker(banner, "textColor", dk_commonTextColor());
    dk_setColorPicker(banner, "fillColor", dk_backgroundColor());
    dk_setColorPicker(banner, "borderColor", ColorPicker::fromRGB(0xCCCCCC, 0x555555));
    banner->showFor(ProgressHud::displayDuration(text));
}

void NMToast::lightMode()
{
    ProgressHud &hud = ProgressHud::shared();
    hud.setBackgroundColor(Qt::white);
    hud.setForegroundColor(hex("#333333"));
}

void NMToast::darkMode()
{
    ProgressHud &hud = ProgressHud::shared();
    hud.setBackgroundColor(hex("#383838"));
    hud.setForegroundColor(Qt::white);
}

} // namespace nm
