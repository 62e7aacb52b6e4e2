/*
 * Computes the summary card's figures on a background queue and hands them back to the main
 * thread, where they land in file-level globals shared by every card; the card is then laid out
 * and painted from them. checkRecords starts a computation. Its result is posted to the
 * application object and stored, and then, if the card still exists, shown with a fade and
 * announced through figuresChanged. Sync-end, erase and category-deletion notifications start a
 * new computation, while currency and language changes only redraw from the stored figures. Once
 * figures are known, a tap opens a popover with the income and expense totals.
 */
#include "NMSettingFooterView.h"

#include "ColorExtensions.h"
#include "Database.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "NMAmount.h"
#include "NMCacheManager.h"
#include "NotificationCenter.h"
#include "RWPopoverView.h"
#include "SharedQueues.h"
#include "ThemeManager.h"
#include "ViewControllerExtensions.h"
#include "ViewController.h"
#include "ViewExtensions.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <mutex>

namespace nm {

namespace {
NMSettingSummary gFigures; // main thread only
bool gFiguresKnown = false; // until the first computation ends the card shows no figures

SerialQueue &summaryQueue()
{
    // Every card uses this same named queue.
    return sharedQueue(QStringLiteral("nm.settings.summary"));
}

void paint(QWidget *w, const ColorPicker &picker, QPalette::ColorRole role)
{
    // The binding key includes the role number, so binding both the window and text roles of one
    // widget keeps both bindings; the colour is re-applied for each theme version.
    ThemeManager::sharedInstance().bind(w, QStringLiteral("color%1").arg(int(role)), [w, picker, role](ThemeVersion v) {
        QPalette pal = w->palette();
        pal.setColor(role, picker.color(v));
        w->setPalette(pal);
    });
}
} // namespace

NMSettingSummary NMSettingFooterView::figures() { return gFigures; }
void NMSettingFooterView::resetFigures()
{
    // Returns all cards to the no-figures state; an existing card changes only on its next
    // showFigures.
    gFigures = {};
    gFiguresKnown = false;
}
bool NMSettingFooterView::figuresKnown() { return gFiguresKnown; }

NMSettingFooterView::NMSettingFooterView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NMSettingFooterView"));
    card_ = new QWidget(this);
    card_->setAutoFillBackground(true);
    paint(card_, dk_cellBackgroundColorForSetting(), QPalette::Window);
    sumLabel_ = new QLabel(this);
    sumLabel_->setObjectName(QStringLiteral("sumLabel"));
    sumLabel_->setFont(nm_numberFontWithSize(14));
    paint(sumLabel_, dk_commonTextColor(), QPalette::WindowText);
    infoLabel_ = new QLabel(this);
    infoLabel_->setObjectName(QStringLiteral("infoLabel"));
    infoLabel_->setFont(nm_normalFontWithSize(12));
    paint(infoLabel_, dk_dimTextColor(), QPalette::WindowText);
    setCursor(Qt::PointingHandCursor);
    auto &center = NotificationCenter::defaultCenter();
    for (const char *name : {"com.nummo.notifications.icloud.engine.didend", "kNMDidEraseLocalAllDataCompleteNotification",
                             "kNMDidDeleteACategoryCompletionNotification"})
        center.addObserver(this, QString::fromLatin1(name), [this](const Notification &) { checkRecords(); });
    center.addObserver(this, QString::fromLatin1(kCurrencyDidChangeNotification),
                       [this](const Notification &) { currencyDidChange(); });
    center.addObserver(this, QString::fromLatin1(kNotificationLanguageChanged),
                       [this](const Notification &) { showFigures(); });
    // The card starts blank unless an earlier card already finished a computation, and then a
    // fresh computation starts.
    showFigures();
    checkRecords();
}

NMSettingFooterView::~NMSettingFooterView() { NotificationCenter::defaultCenter().removeObservers(this); }

void NMSettingFooterView::checkRecords()
{
    QPointer<NMSettingFooterView> self(this);
    summaryQueue().async([self] {
        NMSettingSummary figures;
        // Without a default database the figures stay default-constructed but are still marked
        // known below.
        if (db::Database *db = db::Database::defaultDatabase())
            figures = NMSettingSummary::compute(*db);
        // The queue keeps no connection between computations.
        db::Database::closeThreadDatabases();
        // The result is posted to the application object rather than to the card, so the shared
        // figures are stored even if the card was destroyed in the meantime.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, figures] {
                gFigures = figures;
                gFiguresKnown = true;
                if (!self)
                    return;
                // Counts finished computations; tests wait on this number.
                ++self->finished_;
                nm_updateContextAnimation(self, QStringLiteral("fade"), {}, 0.25);
                self->showFigures();
                emit self->figuresChanged();
            },
            Qt::QueuedConnection);
    });
}

void NMSettingFooterView::currencyDidChange() { showFigures(); }

void NMSettingFooterView::showFigures()
{
    if (!gFiguresKnown) {
        // No zeros before the book has been counted.
        sumLabel_->clear();
        infoLabel_->clear();
        updateFrame();
        return;
    }
    const qint64 net = gFigures.netCents();
    // Expense styling: the symbol, then the net.
    const QString sign = net < 0 ? QStringLiteral("-") : QString();
    sumLabel_->setText(sign + NMCacheManager::sharedInstance().currencySymbol()
                       + NMAmount::groupedText(net < 0 ? -net : net));
    // "1 day", "2 days": the singular key for exactly one.
    const auto unit = [](qint64 count, const char *key) {
        const QString name = QString::fromLatin1(key);
        return NMLocalizedString(count == 1 ? name + QStringLiteral("_one") : name);
    };
    // The counts fill the first and third slots, and the localized unit names fill the second and
    // fourth.
    infoLabel_->setText(QStringLiteral("%1 %2 . %3 %4")
                            .arg(gFigures.days)
                            .arg(unit(gFigures.days, "days"))
                            .arg(gFigures.entries)
                            .arg(unit(gFigures.entries, "entries")));
    sumLabel_->adjustSize();
    infoLabel_->adjustSize();
    updateFrame();
}

void NMSettingFooterView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateFrame();
}

void NMSettingFooterView::updateFrame()
{
    // The card is inset 13 at each side and 23 at the top; at the 84-high size the settings screen
    // gives this view, the card is 61 high.
    card_->setGeometry(13, 23, std::max(0, width() - 26), std::max(0, height() - 23));
    nm_makeCornerRadius(card_, 12);
    // Both labels are centred horizontally at the sizes adjustSize gave them in showFigures, with
    // the sum at y 32 and the info line at y 59.
    infoLabel_->move((width() - infoLabel_->width()) / 2, 59);
    sumLabel_->move((width() - sumLabel_->width()) / 2, 32);
    // Raised so the card, a sibling created before them, never covers the text.
    infoLabel_->raise();
    sumLabel_->raise();
}

void NMSettingFooterView::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    ViewController *current = currentViewController();
    // Nothing pops over before the figures are known, or when there is no controller view to host
    // the popover.
    if (!gFiguresKnown || !isVisible() || !current || !current->view())
        return;
    // Anchored at the sum label's centre across and the info label's bottom edge, converted
    // through global coordinates into the current controller's view.
    const QPoint anchor(sumLabel_->geometry().center().x(), infoLabel_->geometry().bottom());
    const QPointF at = current->view()->mapFromGlobal(mapToGlobal(anchor));
    // Unlike the card, the popover shows the raw grouped totals, with no currency symbol or sign.
    const QString text = QStringLiteral("%1 : %2\n%3 : %4")
                             .arg(NMLocalizedString(QStringLiteral("earn")),
                                  NMAmount::groupedText(gFigures.incomeCents),
                                  NMLocalizedString(QStringLiteral("cost")),
                                  NMAmount::groupedText(gFigures.expenseCents));
    RWPopoverView::showPopoverAtPoint(at, current->view(), text, true, nullptr);
}

} // namespace nm
