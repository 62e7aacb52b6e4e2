/*
 * The settings screen that lists three app icons and switches the app icon to the one tapped. The
 * constructor fills list_ with a localized name, an icon name and a 44 px image for each row.
 * setupSubviews builds one IconToggleCollectionCell per entry in a scroll area below the bar, in
 * the same order, so a cell's index in cells_ matches list_. eventFilter catches a left-button
 * release inside a cell, and didSelectRow moves the check mark and the selected flag to that row
 * and passes its icon name to AlternateAppIcon.
 */
#include "IconPickerViewController.h"

#include "AlternateAppIcon.h"
#include "ColorExtensions.h"
#include "FeedbackExtensions.h"
#include "Glossmer.h"
#include "IconToggleCollectionCell.h"
#include "NMAppIcons.h"
#include "NMScreenRegistry.h"
#include "ScreenExtensions.h"
#include "ViewControllerExtensions.h"
#include "ViewExtensions.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nm {

void IconPickerViewController::registerScreen()
{
    // The registry makes a new screen for each request and ignores its parameters.
    NMScreenRegistry::registerScreen(QStringLiteral("IconPickerViewController"),
                                     [](const QVariantMap &) { return new IconPickerViewController; });
}

IconPickerViewController::IconPickerViewController(QObject *parent) : NMBaseController(parent)
{
    const std::pair<const char *, const char *> rows[] = {
        {"icon_name_green", ""}, {"icon_name_blue", "appiconBlue"}, {"icon_name_yellow", "appiconYellow"}};
    for (const auto &[key, icon] : rows)
        list_.emplace_back(NMLocalizedString(QString::fromLatin1(key)), QString::fromLatin1(icon),
                           NMAppIcons::image(QString::fromLatin1(icon), 44), false);
}

void IconPickerViewController::setupSubviews()
{
    QWidget *v = view();
    QWidget *bar = nm_setupBarScreen(this, NMLocalizedString(QStringLiteral("icon_picker")));
    // The back action holds a QPointer, so a press that comes after the screen is gone does
    // nothing.
    QPointer<IconPickerViewController> self(this);
    nm_addBackButtonWithTarget(bar, [self] {
        if (self)
            nm_popAction(self);
    }, nm_shouldAdjustMarginTop(this));

    table_ = new QScrollArea(v);
    table_->setObjectName(QStringLiteral("iconTable"));
    table_->setFrameShape(QFrame::NoFrame);
    table_->setWidgetResizable(true);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < int(list_.size()); ++i) {
        auto *cell = new IconToggleCollectionCell(content);
        cell->setObjectName(QStringLiteral("iconRow%1").arg(i));
        cell->setFixedHeight(int(IconToggleCollectionCell::kRowHeight));
        cell->setCursor(Qt::PointingHandCursor);
        cell->setItem(list_[i]);
        cell->installEventFilter(this);
        layout->addWidget(cell);
        cells_.append(cell);
    }
    layout->addStretch(1);
    table_->setWidget(content);
    // The scroll area starts below the bar's current height, and the bar is raised above it.
    nm_makeConstraintsEdges(table_, QMargins(0, bar->height(), 0, 0));
    bar->raise();
}

bool IconPickerViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *cell = qobject_cast<IconToggleCollectionCell *>(watched);
        // A release that ends outside the cell, after a drag, is not a tap and passes on to the
        // base filter.
        if (cell && mouse->button() == Qt::LeftButton && cell->rect().contains(mouse->position().toPoint())) {
            didSelectRow(int(cells_.indexOf(cell)));
            return true;
        }
    }
    return NMBaseController::eventFilter(watched, event);
}

void IconPickerViewController::didSelectRow(int index)
{
    // indexOf gives -1 for a cell it does not hold, which returns here.
    if (index < 0 || index >= int(list_.size()))
        return;
    nm_peekFeedback();
    for (IconToggleCollectionCell *cell : std::as_const(cells_))
        cell->pickButton()->setChecked(false);
    if (index < cells_.size())
        cells_[index]->pickButton()->setChecked(true);
    for (int i = 0; i < int(list_.size()); ++i)
        list_[i].setSelected(i == index);
    setAppIconWithName(list_[index].appIconName());
}

void IconPickerViewController::setAppIconWithName(const QString &name)
{
    // A failure is not reported.
    AlternateAppIcon::setAlternateIconName(name.trimmed());
}

} // namespace nm
