/*
 * Builds the list of actions and the app's alert. setupSubviews puts an optional word-wrapped
 * message label above an AlertTable in an AlertView. The resize callbacks of those two widgets
 * rerun layoutRows and layoutContent. setupWithItems stores the texts and handler, and reloadData
 * rebuilds one NMAlertCell per text. A click on a cell calls the handler with the stored popup and
 * the row index. showAlert and showMessage assemble such a controller, size it with
 * contentHeightForWidth and present it as a form sheet.
 */
#include "NMAlertController.h"

#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FeedbackExtensions.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMAlertCell.h"
#include "NMReverseChangeButton.h"
#include "NMUsefulUtil.h"
#include "ThemeManager.h"

#include "FontExtensions.h"
#include "PopupExtensions.h"
#include "ViewControllerExtensions.h"

#include <QEvent>
#include <QLabel>
#include <cmath>

namespace nm {

namespace {
// Lays the rows out from the top, 54 points each, clipped by its own bounds.
class AlertTable : public QWidget {
public:
    using QWidget::QWidget;
    // Set by setupSubviews; it runs after the base resize, and a null callback is skipped.
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        if (onResize)
            onResize();
    }
};

// The view: keeps the list pinned to its top, left and right, 15 points plus the bottom inset
// above its bottom.
class AlertView : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        if (onResize)
            onResize();
    }
};

// Alert width is min(330, 0.86 x window width), e.g. a 375-wide window gives 322.5.
constexpr double kMessageWidthShare = 0.86;
constexpr double kMessageMaxWidth = 330;
} // namespace

NMAlertController::NMAlertController(const QString &title, QObject *parent) : NMBaseController(parent)
{
    setTitle(title);
}

void NMAlertController::loadView()
{
    setView(new AlertView);
}

void NMAlertController::setupSubviews()
{
    // loadView always installs an AlertView, which is what makes this cast hold.
    auto *v = static_cast<AlertView *>(view());
    auto *table = new AlertTable(v);
    table->onResize = [this] { layoutRows(); };
    table_ = table;
    messageLabel_ = new QLabel(v);
    messageLabel_->setWordWrap(true);
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setFont(nm_normalFontWithSize(14));
    messageLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Rebinds the message colour on each theme change, using the common text colour of that theme
    // version.
    ThemeManager::sharedInstance().bind(messageLabel_, QStringLiteral("textColor"), [this](ThemeVersion version) {
        QPalette pal = messageLabel_->palette();
        pal.setColor(QPalette::WindowText, dk_commonTextColor().color(version));
        messageLabel_->setPalette(pal);
    });
    v->onResize = [this] { layoutContent(); };
    // Message and items may have been set before the view existed, when both calls returned early;
    // replaying them here builds the label text and the cells.
    setMessage(message_);
    reloadData();
}

void NMAlertController::setMessage(const QString &message)
{
    message_ = message;
    // Before the view loads the text is only stored; setupSubviews applies it later.
    if (!messageLabel_)
        return;
    messageLabel_->setText(message);
    messageLabel_->setVisible(!message.isEmpty());
    layoutContent();
}

double NMAlertController::contentHeightForWidth(double width) const
{
    // Rows plus one bottom margin, e.g. 2 items give 2 x 54 + 15 = 123; a message adds 15 above
    // it, its wrapped height and 15 below.
    double height = items_.size() * kRowHeight + kMargin;
    if (!message_.isEmpty()) {
        // Measures with a throwaway label set to the same font and wrapping as messageLabel_, so
        // the height can be computed before or without the view.
        QLabel probe;
        probe.setWordWrap(true);
        probe.setFont(nm_normalFontWithSize(14));
        probe.setText(message_);
        height += kMargin + probe.heightForWidth(int(width - 2 * kMargin * 1.5)) + kMargin;
    }
    return std::ceil(height);
}

void NMAlertController::layoutContent()
{
    // Nothing to place until the view and its table exist.
    if (!table_ || !isViewLoaded())
        return;
    QWidget *v = view();
    int top = 0;
    if (messageLabel_ && !message_.isEmpty()) {
        // Side inset is int(22.5) = 22 points, so the label spans the view width minus 44.
        const int side = int(kMargin * 1.5);
        const int w = std::max(0, v->width() - 2 * side);
        const int h = messageLabel_->heightForWidth(w);
        messageLabel_->setGeometry(side, int(kMargin), w, h);
        // Rows start below the message and one margin under it, e.g. a 40-point message puts the
        // table at y 70.
        top = int(kMargin) + h + int(kMargin);
    }
    // The rows sit above the margin and the bottom inset of a bottom sheet; a centred card
    // has no inset.
    PopupController *popup = popupController_;
    const int inset = popup && popup->style() == PopupController::Style::FormSheet ? 0 : NMUsefulUtil::nm_safeAreaInsets().bottom();
    // Table height is clamped at 0 when the message and insets take the whole view.
    table_->setGeometry(0, top, v->width(), std::max(0, v->height() - top - int(kMargin) - inset));
}

void NMAlertController::setupWithItems(const QStringList &items, ItemHandler handler)
{
    items_ = items;
    itemHandler_ = std::move(handler);
    reloadData();
}

bool NMAlertController::returnPressed()
{
    // Return acts only when showAlert flagged a one-button alert and exactly one cell exists;
    // returning false leaves the key to others.
    if (!returnChoosesOnlyRow_ || cells_.size() != 1)
        return false;
    cells_.first()->click();
    return true;
}

void NMAlertController::reloadData()
{
    if (!table_)
        return;
    // Old cells are deleted before rebuilding, and their click connections go with them.
    qDeleteAll(cells_);
    cells_.clear();
    // A bottom sheet's rows span its share of the window; a message alert's rows its card.
    const double width = !message_.isEmpty() && table_->width() > 0 ? table_->width()
                                                                     : DeviceProfile::current().windowSize().width() * 0.97;
    for (int i = 0; i < items_.size(); ++i) {
        auto *cell = new NMAlertCell(table_);
        cell->updateMargin(kMargin);
        cell->updateUIWithRow(i, int(items_.size()), QSizeF(width - 2 * kMargin, kRowHeight));
        cell->titleLabel()->setText(items_[i]);
        // i is captured by value so each row reports its own index; the handler gets
        // popupController_, which is null if none was set or the popup is gone.
        connect(cell, &QAbstractButton::clicked, this, [this, i] {
            nm_peekFeedback();
            if (itemHandler_)
                itemHandler_(popupController_, i);
        });
        cell->show();
        cells_ << cell;
    }
    layoutRows();
}

void NMAlertController::layoutRows()
{
    for (int i = 0; i < cells_.size(); ++i) {
        // Rows stack from the top, e.g. row 2 at y 108; message alerts also resize each card to
        // the table's real width.
        cells_[i]->setGeometry(0, int(i * kRowHeight), table_->width(), int(kRowHeight));
        if (!message_.isEmpty() && table_->width() > 0)
            cells_[i]->updateUIWithRow(i, int(cells_.size()), QSizeF(table_->width() - 2 * kMargin, kRowHeight));
    }
}

NMReverseChangeButton *NMAlertController::cancelButton()
{
    if (!cancelButton_) {
        // Made lazily and hidden, as a child of the view; nothing here positions it.
        cancelButton_ = new NMReverseChangeButton(view());
        cancelButton_->hide();
        cancelButton_->titleLabel()->setText(NMLocalizedString(QStringLiteral("cancel")));
        cancelButton_->setCornerRadius(15);
        cancelButton_->setTextColor(QColor(0x999999));
        // After the button's own theme binding, so the dim grey (or the night shade) wins.
        ThemeManager::sharedInstance().bind(cancelButton_, QStringLiteral("alertCancelBackground"),
                                            [this](ThemeVersion v) { styleCancelButton(v == ThemeVersion::Night); });
        connect(cancelButton_, &QAbstractButton::clicked, this, [this] {
            if (cancelHandler_)
                cancelHandler_();
        });
    }
    return cancelButton_;
}

void NMAlertController::styleCancelButton(bool night)
{
    if (!cancelButton_)
        return;
    // At night the background is 0x181818 at 55% alpha; by day it is the dim grey.
    QColor dark(0x18, 0x18, 0x18);
    dark.setAlphaF(0.55f);
    cancelButton_->setBgColor(night ? dark : nm_dimGrayBackgroundColor());
}

PopupController *NMAlertController::showMessage(const QString &title, const QString &message, const QString &button,
                                                ViewController *presenter, std::function<void()> closed)
{
    PopupController *popup = showAlert(title, message, {button}, presenter, {});
    if (popup && closed)
        QObject::connect(popup, &PopupController::didDismiss, popup, [closed] { closed(); });
    return popup;
}

PopupController *NMAlertController::showAlert(const QString &title, const QString &message, const QStringList &buttons,
                                              ViewController *presenter, std::function<void(int)> chosen)
{
    // A null presenter falls back to the current controller; with neither, no alert is made.
    if (!presenter)
        presenter = currentViewController();
    if (!presenter)
        return nullptr;
    auto *alert = new NMAlertController(title);
    // The card's own colour and rounded corners show through the content.
    QWidget *v = alert->view();
    ThemeManager::sharedInstance().unbind(v, QStringLiteral("backgroundColor"));
    v->setAutoFillBackground(false);
    alert->setMessage(message);
    // A row click dismisses the popup first, then passes the row index to chosen.
    alert->setupWithItems(buttons, [chosen](PopupController *popup, int index) {
        if (popup)
            popup->dismiss();
        if (chosen)
            chosen(index);
    });
    for (NMAlertCell *cell : alert->cells())
        cell->titleLabel()->setTextAlignment(Qt::AlignCenter);
    alert->returnChoosesOnlyRow_ = buttons.size() == 1;
    // Sized to the window: a share of its width, never wider than a phone's card.
    const QSize window = presenter->view()->window() ? presenter->view()->window()->size()
                                                     : DeviceProfile::current().windowSize();
    const double width = std::min(kMessageMaxWidth, kMessageWidthShare * window.width());
    // Content size is fixed before the popup is created, from the width computed above.
    PopupController::setContentSizeInPopup(alert, {width, alert->contentHeightForWidth(width)});
    nm_popupControllerBaseUISet();
    auto *popup = new PopupController(alert);
    // The popup is stored so row clicks can hand it to the handler to dismiss.
    alert->setPopupController(popup);
    popup->setStyle(PopupController::Style::FormSheet);
    popup->setCornerRadius(16);
    popup->setContainerBackgroundColorPicker(dk_popupBackgroundColor());
    // Outside taps are ignored, so only a row closes the alert.
    popup->backgroundTapDismisses = false;
    popup->presentInViewController(presenter);
    return popup;
}

} // namespace nm
