/*
 * Builds the appearance popup's three-row list and keeps its check mark, the stored skin style and
 * the theme in step. setupSubviews fills dataList_ from kRowKeys and makes one cell per row inside
 * a scroll area. It marks the row of the stored style and subscribes to the theme-changing
 * notification. didSelectRow stores the clicked row as the style, saves, posts that notification
 * and moves the mark; the observer then restyles the popup's bar through themeChanging. The
 * destructor removes the observer so the notification center stops calling into a destroyed
 * controller.
 */
#include "NMAppearanceController.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FeedbackExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMAppearanceCell.h"
#include "NMPickMarkButton.h"
#include "NMScreenRegistry.h"
#include "NMToast.h"
#include "NMUserDefaults.h"
#include "PickerSetters.h"
#include "PopupController.h"
#include "PopupExtensions.h"
#include "ThemeManager.h"
#include "UserDefaults.h"
#include "ViewExtensions.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nm {

namespace {
// Row titles in row order; the row index is the skin style it stores.
const char *const kRowKeys[] = {"follow_sys", "light", "dark"};
} // namespace

void NMAppearanceController::registerScreen()
{
    // The factory ignores its parameter map, so this screen is made the same way whatever
    // arguments are passed.
    NMScreenRegistry::registerScreen(QStringLiteral("NMAppearanceController"),
                                     [](const QVariantMap &) { return new NMAppearanceController; });
}

NMAppearanceController::NMAppearanceController(QObject *parent) : NMBaseController(parent)
{
    nm_popupControllerBaseUISet();
    nm_popupControllerBaseSizeSet(this);
    setTitle(NMLocalizedString(QStringLiteral("appearance")));
}

NMAppearanceController::~NMAppearanceController()
{
    // observer_ stays 0 until setupSubviews subscribes, so a controller whose view never loaded
    // has nothing to remove.
    if (observer_)
        NotificationCenter::defaultCenter().removeObserver(observer_);
    observer_ = 0;
}

int NMAppearanceController::rowForStyle(qint64 style)
{
    // Example: 2 gives row 2 ("dark"), while 0, 3 or -1 all give row 0, so an unknown stored value
    // marks the follow-system row rather than no row.
    return style == 1 || style == 2 ? int(style) : 0;
}

void NMAppearanceController::setupSubviews()
{
    QWidget *v = view();
    dk_setBackgroundColorPicker(v, dk_popupBackgroundColor());
    // dataList_ is appended to, not replaced, so this expects setupSubviews to run once per
    // controller to end with exactly three titles.
    for (const char *key : kRowKeys)
        dataList_ << NMLocalizedString(QString::fromLatin1(key));

    tableView_ = new QScrollArea(v);
    tableView_->setObjectName(QStringLiteral("appearanceTable"));
    tableView_->setFrameShape(QFrame::NoFrame);
    tableView_->setWidgetResizable(true);
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(content);
    // The bottom margin keeps the last row clear of the device's bottom safe-area inset.
    layout->setContentsMargins(0, 0, 0, DeviceProfile::current().safeAreaInsets().bottom());
    layout->setSpacing(0);
    // The setting is read once here; afterwards the mark moves only through didSelectRow, not by
    // rereading the setting.
    const int marked = rowForStyle(NMUserDefaults::skinStyle());
    for (int i = 0; i < dataList_.size(); ++i) {
        auto *cell = new NMAppearanceCell(content);
        // Each cell's object name is the reuse identifier plus its row index (row 1 gets the
        // identifier followed by "1"), so every cell has a distinct name.
        cell->setObjectName(NMAppearanceCell::kReuseIdentifier + QString::number(i));
        cell->textLabel()->setText(dataList_.at(i));
        cell->pickButton()->setChecked(i == marked);
        // The row index is captured by value, so each cell's click calls didSelectRow with its own
        // row.
        connect(cell, &QAbstractButton::clicked, this, [this, i] { didSelectRow(i); });
        layout->addWidget(cell);
        cells_.append(cell);
    }
    // The stretch takes the leftover height, so the rows stay packed at the top instead of
    // spreading out.
    layout->addStretch(1);
    tableView_->setWidget(content);
    nm_makeConstraintsEdgesEqualToSupperView(tableView_);

    // The guarded pointer lets the callback see that the controller is gone and skip the call.
    QPointer<NMAppearanceController> self(this);
    observer_ = NotificationCenter::defaultCenter().addObserver(
        this, kNightVersionThemeChangingNotification,
        [self](const Notification &) {
            if (self)
                self->themeChanging();
        },
        NotificationCenter::Delivery::MainThread);
}

void NMAppearanceController::themeChanging()
{
    // When the controller is not inside a popup, there is no bar to style and nothing happens.
    PopupController *popup = PopupController::popupControllerOf(this);
    if (!popup)
        return;
    popup->setTitleFont(nm_blodFontWithSize(16));
    // The picker holds one colour per theme version, so the title recolours when the version
    // changes.
    popup->setTitleColorPicker(ColorPicker(QColor(0x21, 0x21, 0x21), QColor(Qt::white)));
    if (QWidget *close = popup->leftBarItem())
        close->setHidden(true);
}

void NMAppearanceController::didSelectRow(int index)
{
    // Rejects indexes outside the built cells, including every call made before setupSubviews,
    // while cells_ is still empty.
    if (index < 0 || index >= cells_.size())
        return;
    nm_peekFeedback();
    // The row index is the stored style (0 follow system, 1 light, 2 dark), the inverse of
    // rowForStyle.
    NMUserDefaults::setSkinToggleStyle(index);
    // The choice applies now either way; a settings file that cannot be written loses it at quit.
    if (!UserDefaults::standardUserDefaults().synchronize())
        NMToast::toastErrorInfo(NMLocalizedString(QStringLiteral("appearance_save_failed")));
    // Posted after the style is stored, so observers that read the setting see the new value; this
    // screen's own observer also receives it.
    ThemeManager::postThemeChangingNotification();
    // All marks are cleared first, so exactly one row ends up checked, even when the already
    // marked row is clicked again.
    for (NMAppearanceCell *cell : std::as_const(cells_))
        cell->pickButton()->setChecked(false);
    cells_.at(index)->pickButton()->setChecked(true);
}

} // namespace nm
