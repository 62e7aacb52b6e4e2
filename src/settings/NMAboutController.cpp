/*
 * Builds the about page inside a scroll area whose content widget is resized to one point taller
 * than the viewport on every viewport resize, placing the logo, app name, version, link row and
 * footer around the page's centre and bottom. Link buttons exist only for link types that have an
 * app or web link. Clicking one asks, without blocking, whether the desktop has a handler for the
 * app link's scheme, then opens the app link or falls back to the web link, showing a toast when
 * opening fails. The scheme check is either a replaceable function or an asynchronous xdg-mime
 * query.
 */
#include "NMAboutController.h"

#include "ColorExtensions.h"
#include "ControlExtensions.h"
#include "DeviceProfile.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMAppIcons.h"
#include "NMBrandImages.h"
#include "NMExplodedButton.h"
#include "NMIconImages.h"
#include "NMScreenRegistry.h"
#include "NMToast.h"
#include "NMUsefulUtil.h"
#include "PickerSetters.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QEvent>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace nm {

namespace {
// Side of each link button and of the icon drawn in it, in points; layoutContent spaces these
// buttons 30 apart.
constexpr int kLinkSize = 28;

// Holds the check set by setSchemeHandlerCheck as a function-local static; while it is empty,
// askSchemeHandler falls back to the xdg-mime query.
std::function<bool(const QString &)> &schemeCheck()
{
    static std::function<bool(const QString &)> check;
    return check;
}

// Asks xdg-mime for the default handler of the scheme (an argument list, never a shell line)
// without waiting for it: done gets the answer once it comes, or false after two seconds. Nothing
// is reported once context is gone.
void askXdgHandler(const QString &scheme, QObject *context, std::function<void(bool)> done)
{
    // A missing xdg-mime or an empty scheme answers false at once, so done can run before this
    // function returns.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (program.isEmpty() || scheme.isEmpty()) {
        done(false);
        return;
    }
    // The process is a child of context, so it goes away with it; the timer is a child of the
    // process and goes away with that.
    auto *process = new QProcess(context);
    auto *timeout = new QTimer(process);
    timeout->setSingleShot(true);
    // The callback sits in shared state used by all three handlers, and finish takes it out with
    // std::exchange, so only the first of finished, start failure or timeout reports and the
    // others return early.
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    const QPointer<QObject> alive(context);
    const auto finish = [process, answer, alive](bool found) {
        if (!*answer || !alive)
            return;
        const auto reply = std::exchange(*answer, {});
        process->deleteLater();
        reply(found);
    };
    // Found only when xdg-mime exited normally with code 0 and printed a non-blank handler name; a
    // crash arrives here as CrashExit and gives false.
    QObject::connect(process, &QProcess::finished, process, [process, finish](int code, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && code == 0 && !process->readAllStandardOutput().trimmed().isEmpty());
    });
    // Only a failed start is answered here, since a process that never started emits no finished
    // signal.
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    // After two seconds the answer is false; the kill that follows makes finished fire, and that
    // handler finds the callback already taken.
    QObject::connect(timeout, &QTimer::timeout, process, [process, finish] {
        finish(false);
        process->kill();
    });
    timeout->start(2000);
    process->start(program, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
}

// The logo: the app's icon picture over the coin burst.
class LogoButton : public NMExplodedButton {
public:
    using NMExplodedButton::NMExplodedButton;

protected:
    // The picture is rebuilt only when missing or when its pixel width no longer matches the
    // square side times the device ratio, e.g. a 100-point side at ratio 2 wants 200 pixels; the
    // empty alternate name asks for the primary icon.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const int side = std::min(width(), height());
        if (image_.isNull() || image_.width() != int(side * devicePixelRatioF()))
            image_ = NMAppIcons::image(QString(), side);
        p.drawImage(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), image_);
    }

private:
    QImage image_;
};

// The app's name: black by day, white at night.
class AppNameView : public QWidget {
public:
    explicit AppNameView(QWidget *parent) : QWidget(parent)
    {
        ThemeManager::sharedInstance().bind(this, QStringLiteral("appname"), [this](ThemeVersion) { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QImage image = NMBrandImages::appName();
        // Outside the Night theme the brand image is recoloured: SourceIn fills only where pixels
        // are opaque, so the shape's alpha stays and its colour becomes the dark grey.
        if (ThemeManager::sharedInstance().themeVersion() != ThemeVersion::Night) {
            QPainter tint(&image);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(image.rect(), QColor(0x21, 0x21, 0x21));
        }
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The brand image's natural size is scaled to fit without distortion and centred, e.g.
        // 200x60 in a 100x46 view becomes 100x30 with 8 points above and below.
        const QSizeF fit = QSizeF(NMBrandImages::appNameSize()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        p.drawImage(QRectF(QPointF((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit), image);
    }
};

// A link: its image as a template, tinted with the dim text colour.
class LinkButton : public QAbstractButton {
public:
    // Fixed at kLinkSize square, and layoutContent reads this width to space the row; the theme
    // binding repaints so the tint follows the theme.
    LinkButton(const QString &image, QWidget *parent) : QAbstractButton(parent), image_(image)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        resize(kLinkSize, kLinkSize);
        ThemeManager::sharedInstance().bind(this, QStringLiteral("tint"), [this](ThemeVersion) { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The named image is drawn as a template filled with the current dim text colour, at
        // 28x28.
        const QPixmap icon = NMIconImages::image(image_, QSizeF(kLinkSize, kLinkSize), dk_dimTextColor().current());
        p.drawPixmap(QRectF(0, 0, kLinkSize, kLinkSize), icon, QRectF(icon.rect()));
    }

private:
    QString image_;
};
} // namespace

void NMAboutController::registerScreen()
{
    NMScreenRegistry::registerScreen(QStringLiteral("NMAboutController"),
                                     [](const QVariantMap &) { return new NMAboutController; });
}

NMAboutController::NMAboutController(QObject *parent) : NMBaseController(parent) {}

namespace {
// One table for the four link types: a function-local static filled from build settings on first
// use and returned by reference, so setLinkOfType changes it for every later caller.
NMAboutController::Link (&links())[4]
{
    static NMAboutController::Link table[4] = {
        {QStringLiteral(NM_WEIBO_APP_URL), QStringLiteral(NM_WEIBO_URL)},
        {QStringLiteral(NM_INSTAGRAM_APP_URL), QStringLiteral(NM_INSTAGRAM_URL)},
        {QStringLiteral(NM_TWITTER_APP_URL), QStringLiteral(NM_TWITTER_URL)},
        {QStringLiteral(NM_FACEBOOK_APP_URL), QStringLiteral(NM_FACEBOOK_URL)},
    };
    return table;
}
} // namespace

NMAboutController::Link NMAboutController::linkOfType(int type)
{
    // A type outside 0 to 3 gives an empty Link, which setupSubviews skips and
    // openSocialOfficialWithType opens nothing for.
    return type >= 0 && type < 4 ? links()[type] : Link{};
}

void NMAboutController::setLinkOfType(int type, const Link &link)
{
    if (type >= 0 && type < 4)
        links()[type] = link;
}

void NMAboutController::setSchemeHandlerCheck(std::function<bool(const QString &)> check)
{
    schemeCheck() = std::move(check);
}

void NMAboutController::askSchemeHandler(const QString &scheme, QObject *context, std::function<void(bool)> done)
{
    // A test check answers synchronously, so done runs before this returns.
    if (schemeCheck())
        done(schemeCheck()(scheme));
    else
        askXdgHandler(scheme, context, std::move(done));
}

QString NMAboutController::versionText()
{
    // Adjacent string literals join the two build macros at compile time into version(build).
    return QStringLiteral(NM_APP_VERSION "(" NM_APP_BUILD ")");
}

void NMAboutController::setupSubviews()
{
    QWidget *v = view();
    auto background = [](QWidget *w) { dk_setBackgroundColorPicker(w, dk_setttingBackgroundColor()); };
    background(v);

    // Scroll bars are off and the content is sized by layoutContent; the viewport's resize events
    // drive that layout through eventFilter.
    contentView_ = new QScrollArea(v);
    contentView_->setObjectName(QStringLiteral("aboutContent"));
    contentView_->setFrameShape(QFrame::NoFrame);
    contentView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentView_->viewport()->setAutoFillBackground(false);
    container_ = new QWidget;
    background(container_);
    contentView_->setWidget(container_);
    nm_makeConstraintsEdgesEqualToSupperView(contentView_);
    contentView_->viewport()->installEventFilter(this);

    rightLabel_ = new Label(NMLocalizedString(QStringLiteral("about_footer")), container_);
    rightLabel_->setObjectName(QStringLiteral("aboutFooter"));
    rightLabel_->setFont(nm_normalFontWithSize(12));
    rightLabel_->setTextColorPicker(dk_dimTextColor());
    rightLabel_->setTextAlignment(Qt::AlignCenter);

    coin_ = new LogoButton(container_);
    coin_->setObjectName(QStringLiteral("aboutLogo"));

    appName_ = new AppNameView(container_);
    appName_->setObjectName(QStringLiteral("aboutAppName"));

    versionLabel_ = new Label(versionText(), container_);
    versionLabel_->setObjectName(QStringLiteral("aboutVersion"));
    versionLabel_->setFont(nm_numberFontWithSize(14));
    versionLabel_->setTextColor(nm_dimTextColor());
    versionLabel_->setTextAlignment(Qt::AlignCenter);

    // Each image name is paired with its link type; because empty links are skipped, a button's
    // index in shareItems_ need not equal its type, so the type travels into the click handler.
    const std::pair<const char *, int> items[] = {{"share_weibo", 0}, {"share_ins", 1}, {"share_twitter", 2}, {"share_fb", 3}};
    for (const auto &[image, type] : items) {
        const Link link = linkOfType(type);
        if (link.appLink.isEmpty() && link.webLink.isEmpty())
            continue; // nothing to open: no button
        shareItems_.append(buttonWithImageName(QString::fromLatin1(image), type));
    }

    // Guarded pointer, so the back action does nothing if the controller is destroyed first.
    QPointer<NMAboutController> self(this);
    nm_addBackButtonWithTarget(v, [self] {
        if (self)
            self->pop();
    }, nm_shouldAdjustMarginTop(this));
    // First layout at the current viewport size; later layouts come from viewport resizes.
    layoutContent();
}

QAbstractButton *NMAboutController::buttonWithImageName(const QString &name, int type)
{
    auto *button = new LinkButton(name, container_);
    button->setObjectName(name);
    nm_addTouchAnimations(button);
    QPointer<NMAboutController> self(this);
    // Clicks reach openSocialOfficialWithType with the captured type; the QPointer check skips
    // them once the controller is gone.
    connect(button, &QAbstractButton::clicked, this, [self, type] {
        if (self)
            self->openSocialOfficialWithType(type);
    });
    return button;
}

bool NMAboutController::eventFilter(QObject *watched, QEvent *event)
{
    // Only the page's resize; the scroll view may be going away when other events come.
    if (event->type() == QEvent::Resize && contentView_ && watched == contentView_->viewport())
        layoutContent();
    return NMBaseController::eventFilter(watched, event);
}

void NMAboutController::layoutContent()
{
    // eventFilter can see a resize before setupSubviews has made the container.
    if (!container_)
        return;
    const QSize area = contentView_->viewport()->size();
    const int w = area.width();
    const int h = area.height() + 1; // one point taller than the page: it always bounces
    container_->resize(w, h);
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    // A 4-inch screen (640 x 1136 pixels) gets the smaller logo.
    const bool fourInch = DeviceProfile::current().windowSize() == QSize(320, 568);
    // Logo side and how far its centre sits above the page centre, e.g. a 668-point page puts the
    // 158-point logo's centre at 334 - 112 = 222 and its top at 143.
    const double logo = fourInch ? 128 : 158;
    const double above = fourInch ? 82 : 112;
    coin_->setGeometry(QRectF(cx - logo / 2, cy - above - logo / 2, logo, logo).toRect());
    // The name is a fixed 100x46 box centred on the page.
    appName_->setGeometry(QRectF(cx - 50, cy - 23, 100, 46).toRect());
    const QSize version = versionLabel_->sizeHint();
    // The version label's centre sits 30 points under the name box; bottom() is the box's last
    // pixel row, hence the + 1.
    versionLabel_->setGeometry(QRectF(cx - version.width() / 2.0, appName_->geometry().bottom() + 1 + 30 - version.height() / 2.0,
                                      version.width(), version.height())
                                   .toRect());
    const QSize footer = rightLabel_->sizeHint();
    // The footer's bottom is 15 points above the safe area's bottom inset.
    const double footerBottom = h - 15 - NMUsefulUtil::nm_safeAreaInsets().bottom();
    rightLabel_->setGeometry(QRectF(cx - footer.width() / 2.0, footerBottom - footer.height(), footer.width(), footer.height())
                                 .toRect());
    const int n = int(shareItems_.size());
    if (n > 0) {
        const int bw = shareItems_.first()->width();
        // The row is centred with 30-point gaps: four 28-point buttons in a 375-point width start
        // at (375 - 112 - 90) / 2 = 86.5, giving x of 86, 144, 202 and 260, with each bottom 15
        // points above the footer.
        const double lead = (w - n * bw - (n - 1) * 30) / 2.0;
        for (int i = 0; i < n; ++i)
            shareItems_[i]->move(int(lead + i * (bw + 30)), rightLabel_->y() - 15 - shareItems_[i]->height());
    }
}

void NMAboutController::openSocialOfficialWithType(int type)
{
    if (askingHandler_)
        return; // the link asked for is still being looked up
    const Link link = linkOfType(type);
    // StrictMode rejects malformed links, so an app link that does not parse falls back to the web
    // link.
    const QUrl app(link.appLink, QUrl::StrictMode);
    // An empty web link stays an empty QUrl, which open ignores without a toast.
    const QUrl web = link.webLink.isEmpty() ? QUrl() : QUrl(link.webLink, QUrl::StrictMode);
    // Opens a target: nothing for an empty one, the link_open_failed toast when it is invalid or
    // the desktop refuses it.
    const auto open = [](const QUrl &target) {
        if (target.isEmpty())
            return;
        if (!target.isValid() || !QDesktopServices::openUrl(target))
            NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("link_open_failed")));
    };
    // Without a valid app link that carries a scheme there is nothing to ask about, so the web
    // link opens directly.
    if (!app.isValid() || app.scheme().isEmpty()) {
        open(web);
        return;
    }
    // Set before asking, since the answer can come synchronously (a test check, or no xdg-mime)
    // and must find the flag there to clear; set afterwards, it would stay true and block every
    // later click.
    askingHandler_ = true;
    QPointer<NMAboutController> self(this);
    askSchemeHandler(app.scheme(), this, [self, app, web, open](bool handled) {
        if (!self)
            return;
        self->askingHandler_ = false;
        // A handler for the scheme opens the app link, otherwise the web link.
        open(handled ? app : web);
    });
}

void NMAboutController::pop() { nm_popAction(this); }

} // namespace nm
