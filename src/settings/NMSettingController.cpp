/*
 * Builds and refreshes the settings screen: a bar with a done button over a scroll area whose
 * content holds the summary card, then one header widget per section followed by its row cells.
 * The rows come from the proxy's section data, and each cell's tap hands its section and row
 * indices back to the proxy, which re-reads the same data to find the row. Language, passcode,
 * currency, week-start and (on the pad) orientation notifications rebuild all rows, while the
 * cloud sync notifications only refresh the cloud row in place. Observers rebuild only once the
 * view is loaded, because reloadData needs the content widget that setupSubviews creates.
 */
#include "NMSettingController.h"

#include "ColorExtensions.h"
#include "ControlExtensions.h"
#include "DeviceProfile.h"
#include "Glossmer.h"
#include "ImageButton.h"
#include "NMBasePwdController.h"
#include "NMCacheManager.h"
#include "NMIconImages.h"
#include "NMScreenRegistry.h"
#include "NMSettingCell.h"
#include "NMSettingFooterView.h"
#include "NMSettingProxy.h"
#include "NMSettingSectionHeader.h"
#include "NotificationCenter.h"
#include "PhoneWindow.h"
#include "ScreenExtensions.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace nm {

namespace {
// The done button at the right of the bar: the tick, tinted #333333 by day and #8B8891 at night.
class DoneButton : public QAbstractButton {
public:
    explicit DoneButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("doneButton"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // The binding only triggers a repaint on each theme change, and paintEvent reads the
        // tint's current colour on every paint, so no colour is cached here.
        ThemeManager::sharedInstance().bind(this, QStringLiteral("tint"), [this](ThemeVersion) { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const ColorPicker tint = ColorPicker::fromRGB(0x333333, 0x8B8891);
        const QPixmap icon = NMIconImages::image(QStringLiteral("icon_yes"), QSizeF(24, 24), tint.current());
        // Centres the 24×24 icon; in the 34×28 geometry the controller gives the button, that is
        // an offset of 5 across and 2 down.
        p.drawPixmap(QPointF((width() - 24) / 2.0, (height() - 24) / 2.0), icon);
    }
};
} // namespace

void NMSettingController::registerScreen()
{
    // The factory ignores its parameter map, and every request makes a fresh controller.
    NMScreenRegistry::registerScreen(QStringLiteral("NMSettingController"),
                                     [](const QVariantMap &) { return new NMSettingController; });
}

NMSettingController::NMSettingController(QObject *parent) : NMBaseController(parent)
{
    // The proxy is parented to this controller and given it as host, which the proxy uses on the
    // pad to find the share row inside this view.
    proxy_ = new NMSettingProxy(this);
    proxy_->setHost(this);
    auto &center = NotificationCenter::defaultCenter();
    // Clearing first means that registering again for this object cannot leave duplicate observers
    // behind.
    center.removeObservers(this);
    // Notifications can arrive before setupSubviews has made the content widget, so a rebuild
    // waits until the view is loaded.
    auto reload = [this](const Notification &) {
        if (isViewLoaded())
            reloadData();
    };
    center.addObserver(this, QString::fromLatin1(kNotificationLanguageChanged), [this](const Notification &) {
        if (!isViewLoaded())
            return;
        nm_setTitle(this, NMLocalizedString(QStringLiteral("setting")));
        reloadData();
    });
    center.addObserver(this, kPasscodeStatusChangedNotification, reload);
    center.addObserver(this, QString::fromLatin1(kCurrencyDidChangeNotification), reload);
    center.addObserver(this, QString::fromLatin1(kWeekStartsOnDayDidChangeNotification), reload);
    // A turn of the pad window lays the rows out again at the new width.
    if (DeviceProfile::current().isPad())
        center.addObserver(this, QString::fromLatin1(kOrientationDidChangeNotification), reload);
    auto refreshCloudRow = [this](const Notification &) {
        // The row shows the state and the date of this sync.
        if (NMSettingCell *cell = cellForKey(QStringLiteral("icloud_backup"))) {
            cell->stopProgressingAnimation();
            cell->updateContentWithDict(cell->data(), {});
        }
    };
    center.addObserver(this, QStringLiteral("com.nummo.notifications.icloud.engine.didend"), refreshCloudRow);
    // Sync was switched off on this device (after an erase of the synced data).
    center.addObserver(this, QStringLiteral("com.nummo.notifications.icloud.switchedoff"), refreshCloudRow);
    // Sync stopped because the cloud store's file was found damaged, or going again.
    center.addObserver(this, QStringLiteral("com.nummo.notifications.icloud.storestate"), refreshCloudRow);
}

// The observer lambdas capture this, so they are removed before the object goes away.
NMSettingController::~NMSettingController() { NotificationCenter::defaultCenter().removeObservers(this); }

void NMSettingController::setupSubviews()
{
    QWidget *v = view();
    QWidget *bar = nm_setupBarScreen(this, NMLocalizedString(QStringLiteral("setting")));
    auto *done = new DoneButton(bar);
    nm_addTouchAnimations(done);
    // Example: with the margin adjustment on, not presented, and a 64-high bar, the button's top
    // is 64 − 44 + 10 = 30; in every other case it is 10.
    const int top = nm_shouldAdjustMarginTop(this) && !isPresented() ? bar->height() - 44 + 10 : 10;
    done->setGeometry(bar->width() - 10 - 34, top, 34, 28);
    // The guard means a click that arrives after the controller is gone does not pop a dead
    // screen.
    QPointer<NMSettingController> self(this);
    connect(done, &QAbstractButton::clicked, this, [self] {
        if (self)
            nm_popAction(self);
    });
    // Keeps the done button at the bar's right edge.
    nm_layoutOnResize(done, {bar}, [done, bar] { done->move(bar->width() - 10 - done->width(), done->y()); });

    scroll_ = new QScrollArea(v);
    scroll_->setObjectName(QStringLiteral("settingTable"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 20);
    layout->setSpacing(0);
    summary_ = new NMSettingFooterView(content_);
    summary_->setFixedHeight(84);
    layout->addWidget(summary_);
    layout->addStretch(1);
    scroll_->setWidget(content_);
    // The scroll area starts 10 above the bar's bottom edge and so slides under it; raising the
    // bar afterwards keeps the bar drawn over that overlap.
    nm_makeConstraintsEdges(scroll_, QMargins(0, bar->height() - 10 + 0, 0, 0));
    bar->raise();
    // The first build of the rows happens here, once content_ exists.
    reloadData();
}

NMSettingCell *NMSettingController::cellForKey(const QString &key) const
{
    // Linear search in display order: the first cell with a matching key wins, and null means no
    // such row since the last reload.
    for (NMSettingCell *cell : cells_)
        if (cell->key() == key)
            return cell;
    return nullptr;
}

void NMSettingController::reloadData()
{
    // Counted so callers can tell that a rebuild happened.
    ++reloads_;
    auto *layout = static_cast<QVBoxLayout *>(content_->layout());
    for (QWidget *w : std::as_const(rowsAndHeaders_)) {
        layout->removeWidget(w);
        w->hide();
        // Old widgets leave the layout and disappear at once, but deletion is deferred to the
        // event loop, so a reload run from a cell's own tap does not destroy that cell while its
        // code is still running.
        w->deleteLater();
    }
    rowsAndHeaders_.clear();
    cells_.clear();
    const QVariantList sections = proxy_->dataList();
    // Layout index 0 is the summary card and the stretch sits last, so new widgets are inserted
    // from 1 onwards to stay between them.
    int insertAt = 1; // after the summary
    // Below 320 wide, for example before the view has been sized, descriptions are measured at
    // 320.
    const int width = std::max(view()->width(), 320);
    for (int s = 0; s < sections.size(); ++s) {
        const QVariantMap section = sections.at(s).toMap();
        const QString name = section.value(QStringLiteral("name")).toString();
        const QString des = section.value(QStringLiteral("des")).toString();
        const QString title = name.isEmpty() ? QString() : NMLocalizedString(name);
        const QString description = des.isEmpty() ? QString() : NMLocalizedString(des);
        auto *header = new NMSettingSectionHeader(content_);
        header->setTitle(title, description);
        // A description gives a measured height, a title alone gives 44, and a section with
        // neither gets a 10-high gap.
        header->setFixedHeight(!description.isEmpty() ? NMSettingSectionHeader::heightForDescription(description, width)
                               : !title.isEmpty()     ? 44
                                                      : 10);
        layout->insertWidget(insertAt++, header);
        rowsAndHeaders_.append(header);
        const QVariantList list = section.value(QStringLiteral("list")).toList();
        for (int r = 0; r < list.size(); ++r) {
            const QVariantMap row = list.at(r).toMap();
            const QString key = row.value(QStringLiteral("text")).toString();
            auto *cell = new NMSettingCell(content_);
            // The key as object name is what lets the proxy find the share row by name.
            cell->setObjectName(key);
            cell->updateContentWithDict(row, proxy_->switchHandlerForKey(key));
            cell->updateUIWithRow(r, int(list.size()));
            cell->setInert(!NMSettingProxy::isAvailable(key));
            // Only the first row of the first section shows the running-sync animation.
            if (s == 0 && r == 0 && NMCacheManager::sharedInstance().isAsynchronizingWithICloud())
                cell->startProgressingAnimation();
            QPointer<NMSettingController> self(this);
            // The indices are captured as they stand at this build. The passcode notification,
            // which changes the row list, triggers a rebuild, keeping them aligned with what the
            // proxy's dataList returns at tap time.
            connect(cell, &NMSettingCell::tapped, this, [self, s, r] {
                if (self)
                    self->proxy_->didSelectRow(s, r);
            });
            layout->insertWidget(insertAt++, cell);
            rowsAndHeaders_.append(cell);
            cells_.append(cell);
        }
    }
}

} // namespace nm
