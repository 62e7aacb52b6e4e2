/*
 * A settings row that shows an icon, a localised title and an optional accessory on a rounded
 * card. updateContentWithDict reads the row's "text" and "img" keys and picks the title, with
 * special handling for the cloud row. It builds the accessory: a switch, a value label or the
 * last-sync date, which setAccessory installs and layoutContent right-aligns. paintEvent rounds
 * the card's corners by place_ (set through updateUIWithRow), fills the highlight while pressed,
 * and draws the icon at the opacity of the pulse animation, or dimmed while inert. Press and
 * release emit tapped, and switch changes go to the handler kept for switch rows.
 */
#include "NMSettingCell.h"

#include "AnimationManager.h"
#include "CKContainer.h"
#include "BasicAnimation.h"
#include "ColorExtensions.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMCacheManager.h"
#include "NMDateUtil.h"
#include "NMIconImages.h"
#include "NMSwitch.h"
#include "NMSyncState.h"
#include "NMUserDefaults.h"
#include "ThemeManager.h"
#include "UserDefaults.h"
#include "ViewExtensions.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace nm {

namespace {
// Key of the progress pulse in AnimationManager: startProgressingAnimation adds it, paintEvent
// reads its current opacity with it and stopProgressingAnimation removes it.
const QString kPulseKey = QStringLiteral("nm_ani_opa");

// Binds under the theme key "textColor"; the callback writes the picker's colour for the given
// theme version into the palette's WindowText role.
void colorLabel(QLabel *label, const ColorPicker &picker)
{
    ThemeManager::sharedInstance().bind(label, QStringLiteral("textColor"), [label, picker](ThemeVersion v) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, picker.color(v));
        label->setPalette(pal);
    });
}
} // namespace

NMSettingCell::NMSettingCell(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    title_ = new QLabel(this);
    title_->setFont(nm_normalFontWithSize(16));
    // Lets presses on the title text fall through to the cell's own mouse handlers, so tapping the
    // words still counts as tapping the row.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    colorLabel(title_, dk_commonTextColor());
    // paintEvent reads the current card colours, so a theme change only needs a repaint.
    ThemeManager::sharedInstance().bind(this, QStringLiteral("cellBackground"), [this](ThemeVersion) { update(); });
}

// The pulse's update handler captures this, so it is removed before the widget goes away.
NMSettingCell::~NMSettingCell() { stopProgressingAnimation(); }

bool NMSettingCell::isCloudSignedIn()
{
    const auto container = CKContainer::defaultContainer();
    // A missing container counts as not signed in.
    return container && container->isSignedIn();
}

bool NMSettingCell::isCloudStoreDamaged()
{
    const auto container = CKContainer::defaultContainer();
    return container && container->isSignedIn() && container->isStoreDamaged();
}

QString NMSettingCell::cloudStoppedRowKey()
{
    const auto container = CKContainer::defaultContainer();
    // Empty when there is no container or it is not signed in; updateContentWithDict treats empty
    // as "sync not stopped".
    return container && container->isSignedIn() ? NMSyncState::stoppedRowKey(*container) : QString();
}

bool NMSettingCell::isSyncOffOnThisDevice()
{
    // Trimmed and compared case-insensitively, so " OFF " counts as off; any other value gives
    // false.
    return UserDefaults::standardUserDefaults()
               .stringForKey(QStringLiteral("cloudURL"))
               .trimmed()
               .compare(QStringLiteral("off"), Qt::CaseInsensitive)
           == 0;
}

QString NMSettingCell::title() const { return title_->text(); }

QLabel *NMSettingCell::valueLabel(const QString &text)
{
    // The label is a child of this cell and is sized to its text, so layoutContent can right-align
    // it by its width.
    auto *label = new QLabel(text, this);
    label->setFont(nm_normalFontWithSize(14));
    colorLabel(label, dk_dimTextColor());
    label->adjustSize();
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void NMSettingCell::setAccessory(QWidget *accessory)
{
    // Passing the current accessory again keeps it; only a different one replaces and retires the
    // old.
    if (accessory_ && accessory_ != accessory) {
        // Gone from the row at once, not only once it is deleted.
        accessory_->hide();
        accessory_->deleteLater();
    }
    accessory_ = accessory;
    // Null for any accessory that is not a switch, so switchView is null on label rows.
    switch_ = qobject_cast<NMSwitch *>(accessory);
    if (accessory_)
        accessory_->show();
    layoutContent();
}

void NMSettingCell::updateContentWithDict(const QVariantMap &dict, std::function<void(NMSwitch *)> handler)
{
    // An empty dict leaves the previous content untouched.
    if (dict.isEmpty())
        return;
    // A reused cell must not keep pulsing for its former row.
    stopProgressingAnimation();
    data_ = dict;
    const QString key = dict.value(QStringLiteral("text")).toString();
    iconName_ = dict.value(QStringLiteral("img")).toString();
    QString titleKey = key;
    // The cloud row: on with a usable cloud, stopped (and why) when its store is damaged, full or
    // not writable; off when this device's setting says so (after an erase of the synced data);
    // else unavailable.
    if (key == QLatin1String("icloud_backup")) {
        const QString stopped = cloudStoppedRowKey();
        // The first match wins: a non-empty stopped key, then signed in ("icloud_backup_auto"),
        // then the device setting, then "icloud_unavailable".
        titleKey = !stopped.isEmpty()        ? stopped
                   : isCloudSignedIn()       ? key + QStringLiteral("_auto")
                   : isSyncOffOnThisDevice() ? QStringLiteral("icloud_off_on_device")
                                             : QStringLiteral("icloud_unavailable");
    }
    title_->setText(NMLocalizedString(titleKey));
    title_->adjustSize();
    // Reset per row, since the same cell may have shown a switch row before.
    handler_ = {};
    selectable_ = true;
    QWidget *accessory = nullptr;
    // Matched by substring in this order; the first key found picks the stored setting read in the
    // switch below.
    const char *switches[] = {"finger_lock", "sound_effect", "impact_feedback", "special_effects"};
    int switchIndex = -1;
    for (int i = 0; i < 4; ++i)
        if (titleKey.contains(QLatin1String(switches[i]))) {
            switchIndex = i;
            break;
        }
    // The signed-in title "icloud_backup_auto" matches here and is not selectable;
    // "icloud_unavailable" and "icloud_off_on_device" do not, so they stay selectable with no
    // accessory.
    if (titleKey.contains(QLatin1String("icloud_backup"))) {
        selectable_ = false;
        const QVariant date = NMUserDefaults::nm_objectForKey(QString::fromLatin1(NMUserDefaultsKeys::kICloudLatestUpdateDate));
        // No valid stored date means no accessory.
        if (date.toDateTime().isValid())
            accessory = valueLabel(NMDateUtil::nm_fullFriendlyDateStringFromDate(date.toDateTime()));
    } else if (switchIndex >= 0) {
        selectable_ = false;
        auto *s = new NMSwitch(QRectF(0, 0, 58, 24), this);
        s->setOnColorPicker(dk_commonHighlightedTextColor());
        s->setOffColorPicker(ColorPicker(nm_dimTextColor(), QColor(7, 7, 7)));
        s->setFaceColor(Qt::white);
        s->setAnimationDuration(0.55);
        bool on = false;
        switch (switchIndex) {
        case 0:
            on = NMUserDefaults::haveSetPasscode();
            break;
        case 1:
            on = NMUserDefaults::soundEffectEnabled();
            break;
        case 2:
            on = NMUserDefaults::impactFeedbackEnabled();
            break;
        default:
            on = NMUserDefaults::specialEffectEnabled();
            break;
        }
        // The delegate is attached only afterwards, so setting the initial state cannot reach
        // valueDidChanged.
        s->setOn(on, false);
        s->setDelegate(this);
        // The handler is kept only on switch rows; other rows leave it empty.
        handler_ = std::move(handler);
        accessory = s;
    } else if (titleKey.contains(QLatin1String("currency"))) {
        auto &cache = NMCacheManager::sharedInstance();
        // Currency code, a comma, the symbol, then two spaces of padding at the right.
        accessory = valueLabel(cache.currencyCode() + QStringLiteral(",") + cache.currencySymbol() + QStringLiteral("  "));
    } else if (titleKey.contains(QLatin1String("week_starts_on"))) {
        accessory = valueLabel(NMCacheManager::weekStartsOnTitle() + QStringLiteral("  "));
    }
    setAccessory(accessory);
    update();
}

void NMSettingCell::setInert(bool inert)
{
    inert_ = inert;
    // A dimmed title: the row is there but not available yet.
    title_->setStyleSheet(inert ? QStringLiteral("color: rgba(128, 128, 128, 120);") : QString());
    update();
}

NMSettingCell::Place NMSettingCell::placeFor(int row, int count)
{
    // For count 3: row 0 is Top, row 1 Middle, row 2 Bottom; with count 1 (or 0), row 0 is Alone.
    if (count <= 1 && row == 0)
        return Place::Alone;
    if (row == 0)
        return Place::Top;
    if (row == count - 1)
        return Place::Bottom;
    return Place::Middle;
}

void NMSettingCell::updateUIWithRow(int row, int count)
{
    place_ = placeFor(row, count);
    update();
}

void NMSettingCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void NMSettingCell::layoutContent()
{
    // The icon sits at margin + 10 and is 22 wide; with margin 10 the title starts at x = 42 + 10
    // = 52.
    const int iconRight = int(margin_ + 10 + 22);
    title_->move(iconRight + 10, (height() - title_->height()) / 2);
    if (accessory_) {
        // The accessory's right edge is 12 inside the card; for width 375 and margin 10 that is x
        // = 353.
        const int right = int(width() - margin_ - 12);
        accessory_->move(right - accessory_->width(), (height() - accessory_->height()) / 2);
    }
}

void NMSettingCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card is inset by the margin on each side and leaves a quarter point above and below.
    const QRectF card(margin_, 0.25, width() - 2 * margin_, height() - 0.5);
    int corners = 0;
    switch (place_) {
    case Place::Alone:
        corners = AllCorners;
        break;
    case Place::Top:
        corners = TopLeft | TopRight;
        break;
    case Place::Bottom:
        corners = BottomLeft | BottomRight;
        break;
    case Place::Middle:
        break;
    }
    const QPainterPath path = nm_roundedPath(card, 12, corners);
    // Switch rows and the signed-in cloud row are not selectable, so they never show the pressed
    // colour.
    const bool highlighted = pressed_ && isSelectable();
    p.fillPath(path, highlighted ? dk_cellHighlightedBackgroundColor().current()
                                 : dk_cellBackgroundColorForSetting().current());
    // 1.0 when no pulse is running.
    const qreal alpha = AnimationManager::shared().value(this, kPulseKey, 1.0);
    // Set after the card fill, so it only affects the icon; inert rows use 0.35 whatever the
    // pulse.
    p.setOpacity(inert_ ? 0.35 : alpha);
    const QPixmap icon = NMIconImages::image(iconName_, QSizeF(22, 22), dk_dimTextColor().current(),
                                             NMIconImages::Unknown::TablerOutline);
    if (!icon.isNull())
        p.drawPixmap(QPointF(margin_ + 10, (height() - 22) / 2.0), icon);
}

void NMSettingCell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !inert_) {
        pressed_ = true;
        update();
    }
    event->accept();
}

void NMSettingCell::mouseReleaseEvent(QMouseEvent *event)
{
    const bool inside = rect().contains(event->position().toPoint());
    // pressed_ is cleared on every release, even one that never started with a press here.
    const bool was = pressed_;
    pressed_ = false;
    update();
    // Checked again because setInert may have run between press and release.
    if (was && inside && !inert_)
        emit tapped(this);
    event->accept();
}

void NMSettingCell::startProgressingAnimation()
{
    progressing_ = true;
    // The icon's opacity moves between 1.0 and 0.15 over 1.25 s, back and forth, until stopped.
    auto pulse = BasicAnimation::make(1.0, 0.15, 1.25);
    pulse->setAutoreverses(true);
    pulse->setRepeatCount(Animation::kForever);
    pulse->setUpdateHandler([this](double) { update(); });
    AnimationManager::shared().add(this, kPulseKey, pulse);
}

void NMSettingCell::stopProgressingAnimation()
{
    // Without a pulse there is nothing to remove and no repaint is needed.
    if (!progressing_)
        return;
    progressing_ = false;
    AnimationManager::shared().remove(this, kPulseKey);
    update();
}

void NMSettingCell::didTapNMSwitch(NMSwitch *) { nm_peekFeedback(); }

// Only switch rows carry a handler; on other rows the change goes nowhere.
void NMSettingCell::valueDidChanged(NMSwitch *s, bool)
{
    if (handler_)
        handler_(s);
}

} // namespace nm
