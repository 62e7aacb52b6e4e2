#pragma once
// A short list of actions shown in a bottom-sheet popup: one 54-point row per text, in the
// order given. A tap plays the peek haptic and calls the item handler with the hosting popup
// controller and the row index; the list does not close itself. The rows never scroll; the
// popup's content height decides how many show.
//
//   auto *alert = new NMAlertController(QString());
//   alert->setupWithItems({NMLocalizedString("take_a_photo"), ...},
//                         [](PopupController *popup, int index) { popup->dismiss(); ... });
//   // present it in a PopupController (bottom sheet), then:
//   alert->setPopupController(popup);
//
// With a message (setMessage) the text stands above the rows. showMessage() makes the app's
// alert: a title, a message and one closing row, as a centred card inside the window;
// showAlert() the same card with several rows.

#include "NMBaseController.h"
#include "PopupController.h"

#include <QPointer>
#include <QStringList>
#include <functional>

class QLabel;

namespace nm {

class NMAlertCell;
class NMReverseChangeButton;

class NMAlertController : public NMBaseController {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 54;
    static constexpr double kMargin = 15;

    using ItemHandler = std::function<void(PopupController *, int index)>;

    explicit NMAlertController(const QString &title, QObject *parent = nullptr);

    void setupWithItems(const QStringList &items, ItemHandler handler);
    void setMessage(const QString &message);
    QString message() const { return message_; }
    QWidget *messageLabel() const { return messageLabel_; }
    // The height the content needs at width: the message and the rows.
    double contentHeightForWidth(double width) const;

    // Shows title and message with one row titled button that closes it (then runs closed),
    // centred inside the window of presenter (the current screen when null). Null when there
    // is no window to show it in.
    static PopupController *showMessage(const QString &title, const QString &message, const QString &button,
                                        ViewController *presenter = nullptr, std::function<void()> closed = {});
    // The same card with one row per button: a click closes it, then chosen gets the row's index.
    static PopupController *showAlert(const QString &title, const QString &message, const QStringList &buttons,
                                      ViewController *presenter, std::function<void(int)> chosen);
    QStringList items() const { return items_; }
    void setCancelHandler(std::function<void()> handler) { cancelHandler_ = std::move(handler); }
    PopupController *popupController() const { return popupController_; }
    void setPopupController(PopupController *popup) { popupController_ = popup; }

    // The list and its rows (after the view is loaded).
    QWidget *tableView() const { return table_; }
    QList<NMAlertCell *> cells() const { return cells_; }
    // Its own cancel button (localised "cancel"), made on first use; calls the cancel
    // handler. The list lays it nowhere: the popup's bar, outside taps and drags close it.
    NMReverseChangeButton *cancelButton();

    void setupSubviews() override;
    // In the app's alert with one button: that button.
    bool returnPressed() override;

protected:
    void loadView() override;

private:
    void reloadData();
    void layoutRows();
    void layoutContent();
    void styleCancelButton(bool night);

    QStringList items_;
    ItemHandler itemHandler_;
    std::function<void()> cancelHandler_;
    QPointer<PopupController> popupController_;
    QWidget *table_ = nullptr;
    QString message_;
    QLabel *messageLabel_ = nullptr;
    QList<NMAlertCell *> cells_;
    bool returnChoosesOnlyRow_ = false;
    NMReverseChangeButton *cancelButton_ = nullptr;
};

} // namespace nm
