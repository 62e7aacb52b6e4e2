/*
 * Builds one tile window. The constructor picks the view for the kind, makes it transparent to the
 * mouse, places the window and refreshes once. refresh reads the suite once and hands the
 * provider's entry to the single view that is set; it runs from the constructor, on the watcher's
 * changed signal and on each show. The press, move and release handlers share pressed_, dragging_
 * and the press positions: a move past the threshold drags, a release after a drag saves the
 * place, and a plain release starts the app.
 */
#include "GlanceWindow.h"

#include "AppLauncher.h"
#include "BudgetProvider.h"
#include "MonthProvider.h"
#include "Provider.h"
#include "SuiteWatcher.h"
#include "TileMetrics.h"
#include "WidgetBudgetView.h"
#include "WidgetColors.h"
#include "WidgetMonthView.h"
#include "WidgetStrings.h"
#include "WidgetTodayView.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

namespace nm {

namespace {

QString placeKey(GlanceKind kind)
{
    // Each kind has its own key, e.g. "place/month_balance", so the three tiles keep separate
    // places in the one file.
    return QStringLiteral("place/") + glanceKindName(kind);
}

} // namespace

GlanceWindow::GlanceWindow(GlanceKind kind, bool preview, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool), kind_(kind), preview_(preview),
      watcher_(new SuiteWatcher(this))
{
    setWindowTitle(WidgetStrings::text(glanceDisplayNameKey(kind)));
    // The fixed square is the size that defaultPlace and initialPlace assume when they place and
    // clamp the window.
    setFixedSize(tile::kSide, tile::kSide);
    switch (kind) {
    case GlanceKind::TodayBalance:
        view_ = todayView_ = new WidgetTodayView(this);
        break;
    case GlanceKind::MonthBalance:
        view_ = monthView_ = new WidgetMonthView(this);
        break;
    case GlanceKind::Budget:
        view_ = budgetView_ = new WidgetBudgetView(this);
        break;
    }
    // The window takes every press, so a drag works anywhere on the tile.
    view_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    connect(watcher_, &SuiteWatcher::changed, this, &GlanceWindow::refresh);
    move(initialPlace());
    refresh();
}

void GlanceWindow::refresh()
{
    ++refreshCount_;
    const bool dark = WidgetColors::desktopIsDark();
    // One reading of the suite serves the whole tile; a preview of the figures needs none,
    // but the budget tile shows the stored period even then.
    const WidgetFigures figures = preview_ && !budgetView_ ? WidgetFigures() : WidgetData::load();
    if (todayView_) {
        todayView_->setDark(dark);
        todayView_->setEntry(preview_ ? Provider::placeholder() : Provider::timeline(figures));
    } else if (monthView_) {
        monthView_->setDark(dark);
        monthView_->setEntry(preview_ ? MonthProvider::placeholder() : MonthProvider::timeline(figures));
    } else {
        budgetView_->setDark(dark);
        budgetView_->setEntry(preview_ ? BudgetProvider::placeholder() : BudgetProvider::timeline(figures), figures);
    }
}

QString GlanceWindow::settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Nummoglance/Nummoglance.conf");
}

std::optional<QPoint> GlanceWindow::savedPlace(GlanceKind kind)
{
    QSettings settings(settingsPath(), QSettings::IniFormat);
    const QVariant value = settings.value(placeKey(kind));
    // A missing key or a value not stored as a QPoint both count as no saved place.
    if (value.typeId() != QMetaType::QPoint)
        return std::nullopt;
    return value.toPoint();
}

bool GlanceWindow::savePlace() const
{
    QSettings settings(settingsPath(), QSettings::IniFormat);
    settings.setValue(placeKey(kind_), pos());
    // sync writes at once and sets status, so a failed write is seen before returning.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        std::fprintf(stderr, "Nummoglance: the place of the tile could not be saved in %s\n",
                     qPrintable(settings.fileName()));
        return false;
    }
    return true;
}

QPoint GlanceWindow::defaultPlace() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the place is computed inside an 800×600 area at the origin.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // Stacked down the right edge in the order of the kinds, so the three never overlap.
    const int step = tile::kSide + kMargin;
    // Worked example: with an available width of 1920 from x 0 and top 0, x = 1920 − 16 − 170 =
    // 1734; the month tile (index 1) gets y = 16 + 1 × 186 = 202.
    return QPoint(available.right() + 1 - kMargin - tile::kSide,
                  available.top() + kMargin + glanceKindIndex(kind_) * step);
}

QPoint GlanceWindow::initialPlace() const
{
    const auto saved = savedPlace(kind_);
    if (!saved)
        return defaultPlace();
    const QSize size(tile::kSide, tile::kSide);
    // The screen is chosen by the tile's centre, so a tile straddling two screens is clamped onto
    // the one holding its centre.
    const QScreen *screen = QGuiApplication::screenAt(QRect(*saved, size).center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return *saved;
    // A place on a screen that is gone or smaller now is pulled back into view.
    const QRect available = screen->availableGeometry();
    // std::max keeps the upper bound at or above the lower one, as std::clamp requires, when the
    // screen is narrower than the tile; such a tile sticks to the left edge. Example: left 0,
    // right 1279 gives an upper bound of 1110, so a saved x of 1500 becomes 1110.
    const int x = std::clamp(saved->x(), available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    const int y = std::clamp(saved->y(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return QPoint(x, y);
}

void GlanceWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown again, also after the desktop restored it: the figures may have aged.
    refresh();
}

void GlanceWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    dragging_ = false;
    pressGlobal_ = event->globalPosition();
    // Moves are measured from this press, not step by step, so the tile cannot drift from the
    // pointer.
    pressWindowPos_ = pos();
}

void GlanceWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed_)
        return;
    const QPoint delta = (event->globalPosition() - pressGlobal_).toPoint();
    // Up to 4 pixels of Manhattan distance is still a click. Once dragging starts the threshold no
    // longer applies, so every move follows the pointer.
    if (!dragging_ && delta.manhattanLength() <= kDragThreshold)
        return;
    dragging_ = true;
    move(pressWindowPos_ + delta);
}

void GlanceWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    // A drag only saves its place; it never launches the app.
    if (dragging_) {
        dragging_ = false;
        savePlace();
        return;
    }
    // A plain launch: a running app is raised by its single-instance hand-over.
    AppLauncher::startApp();
}

} // namespace nm
