/*
 * Builds the app's top-level window and its font setup. The constructor sizes the window from
 * DeviceProfile: a fixed size for a phone, or for a pad a size fitted to the screen through
 * fitToScreen and fittedSize. The pad case keeps that size in wanted_ and fitted_ and adds a
 * Ctrl+Shift+R shortcut to turn. resizeEvent keeps the root widget filling the window and, on a
 * pad, writes the size back to the profile and posts the orientation notification when the window
 * changes between taller and wider. The free functions register the bundled fonts and build the
 * family list that appFont uses.
 */
#include "PhoneWindow.h"

#include "DeviceProfile.h"
#include "Folders.h"
#include "NotificationCenter.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>

#include <algorithm>
#include <cmath>

namespace nm {

const char *const kOrientationDidChangeNotification = "UIApplicationDidChangeStatusBarOrientationNotification";

namespace {
// Empty until a test sets it, so fitToScreen uses the real screen by default.
QSize availableForTesting;
} // namespace

void PhoneWindow::setAvailableSizeForTesting(QSize available) { availableForTesting = available; }

// The offscreen platform's screen is a nominal 800 × 600 with nothing to fit: windows keep their size.
QSize PhoneWindow::fitToScreen(QSize size) const
{
    if (!availableForTesting.isEmpty())
        return fittedSize(size, availableForTesting);
    // Falls back to the primary screen when the widget has none.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return size;
    return fittedSize(size, screen->availableGeometry().size());
}

QSize PhoneWindow::fittedSize(QSize wanted, QSize available)
{
    if (!available.isValid() || available.isEmpty() || wanted.isEmpty())
        return wanted;
    // A size that already fits is returned unchanged, so fitting only ever shrinks.
    if (wanted.width() <= available.width() && wanted.height() <= available.height())
        return wanted;
    // The smaller ratio keeps both sides within the available size; for example, wanted 1024 × 768
    // in 900 × 700 gives ratios 0.879 and 0.911, so the scale is 0.879 and the result is 900 ×
    // 675.
    const double scale = std::min(double(available.width()) / wanted.width(),
                                  double(available.height()) / wanted.height());
    // The small epsilon keeps exact quotients (768 × 0.75) from rounding down a pixel.
    const auto side = [scale](int length) { return std::max(1, int(std::floor(length * scale + 1e-9))); };
    // boundedTo clamps any pixel the epsilon pushes past the available size.
    return QSize(side(wanted.width()), side(wanted.height())).boundedTo(available);
}

PhoneWindow::PhoneWindow(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Nummo"));
    const QSize size = DeviceProfile::current().windowSize();
    if (DeviceProfile::current().isPad()) {
        wanted_ = size;
        // fitted_ is set before the resize so that the resulting resizeEvent sees size() ==
        // fitted_ and does not treat it as the user's own size.
        fitted_ = fitToScreen(size);
        const QSize fitted = fitted_;
        // Starts from the fitted shape, so the first resizeEvent posts no orientation change
        // unless the shape flips.
        wide_ = fitted.width() > fitted.height();
        resize(fitted);
        // The profile then reports the fitted size rather than its nominal one.
        DeviceProfile::current().setWindowSize(fitted);
        auto *turnKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), this);
        turnKey->setContext(Qt::ApplicationShortcut);
        connect(turnKey, &QShortcut::activated, this, &PhoneWindow::turn);
    } else {
        setFixedSize(size);
    }
    setAttribute(Qt::WA_StyledBackground, true);
}

void PhoneWindow::turn()
{
    if (!DeviceProfile::current().isPad())
        return;
    // Swaps wanted_, not the fitted size, so two turns return to the same wanted size even when
    // the screen shrank it.
    wanted_.transpose();
    fitted_ = fitToScreen(wanted_);
    resize(fitted_);
}

void PhoneWindow::setRootWidget(QWidget *root)
{
    if (root_ == root)
        return;
    // The window owns its root: the previous one is deleted, and a null root just clears it.
    delete root_;
    root_ = root;
    if (root_) {
        root_->setParent(this);
        root_->setGeometry(rect());
        root_->show();
    }
}

void PhoneWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (DeviceProfile::current().isPad()) {
        // A size of the user's own becomes the one a turn starts from.
        if (size() != fitted_)
            wanted_ = fitted_ = size();
        DeviceProfile::current().setWindowSize(size());
    }
    if (root_)
        root_->setGeometry(rect());
    if (!DeviceProfile::current().isPad())
        return;
    const bool wide = width() > height();
    // The notification is posted once per flip, not on every resize.
    if (wide != wide_) {
        wide_ = wide;
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kOrientationDidChangeNotification));
    }
}

int loadBundledFonts()
{
    // Caches the count, so later calls return it without registering the fonts again.
    static int loaded = -1;
    if (loaded >= 0)
        return loaded;
    loaded = 0;
    const QDir dir(Folders::resources() + "/fonts");
    // Sorted by name, so fonts are registered in a stable order.
    for (const QString &name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        if (QFontDatabase::addApplicationFont(dir.filePath(name)) >= 0)
            ++loaded;
    }
    return loaded;
}

namespace {
const QString kBundledFamily = QStringLiteral("Rubik");
const QString kEmojiFamily = QStringLiteral("Noto Color Emoji");

// The family fontconfig gives for "sans-serif" (a generic name is no family of Qt's database).
QString systemSansFamily()
{
    QFont sans(QStringLiteral("sans-serif"));
    sans.setStyleHint(QFont::SansSerif);
    QString family = QFontInfo(sans).family();
    // Uses the general system font when "sans-serif" resolves to the bundled or emoji family, so
    // the middle entry is a separate face.
    if (family.isEmpty() || family == kBundledFamily || family == kEmojiFamily)
        family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return family;
}
} // namespace

QStringList appFontFamilies()
{
    // Built on the first call; fonts registered after that do not change the list.
    static const QStringList families{kBundledFamily, systemSansFamily(), kEmojiFamily};
    return families;
}

QFont appFont(int pixelSize)
{
    QFont font;
    font.setFamilies(appFontFamilies());
    // Clamped to at least 1, because QFont rejects pixel sizes of zero or less.
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

} // namespace nm
