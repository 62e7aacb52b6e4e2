#pragma once
// The erase popup: a warning (saying, with sync set up, that the cloud's data comes back and
// what had not reached it is lost) and, after 0.75 s, the confirm button. Confirming erases the
// book on this device (NMEraseLocalData) under a turning ring with the share done so far, then
// shows how many records went and ends the ring in its tick (NMEraseLocalData posts
// kNMDidEraseLocalAllDataCompleteNotification). Closing the popup before confirming erases
// nothing; closing it during the erase lets the erase finish and shows the "done" toast.

#include "Label.h"
#include "NMBaseController.h"
#include "NMLoadingView.h"
#include "NMPopWarningView.h"
#include "FlatGlyphButton.h"
#include "NMEraseLocalData.h"

#include <QPointer>

namespace nm {

class NMEraseLocalDataController : public NMBaseController {
    Q_OBJECT
public:
    static void registerScreen();

    explicit NMEraseLocalDataController(QObject *parent = nullptr);

    NMPopWarningView *warningView();
    FlatGlyphButton *confirmButton();
    NMLoadingView *loadingView();
    Label *infoLabel() const { return infoLabel_; }

    void showWarning(const QString &text);
    // The warning's text key: "erased_warning_synced" when sync is set up on this device.
    static QString warningKey();
    // The confirm button's action: starts the erase (once).
    void confirmAction();
    bool isErasing() const { return erasing_; }

protected:
    void setupSubviews() override;
    void viewDidAppear(bool animated) override;

private:
    void eraseAllData();
    void startLoading();
    void endLoading();
    void beforeOperation() {}
    void afterOperation();
    Label *createAInfoLabel();
    void eraseDidEnd(const NMEraseLocalData::Result &result);
    void showProgress(int percent);
    static QString failureKey(const NMEraseLocalData::Result &result);

    QPointer<NMPopWarningView> warningView_;
    QPointer<FlatGlyphButton> confirmButton_;
    QPointer<NMLoadingView> loadingView_;
    QPointer<Label> infoLabel_;
    bool erasing_ = false;
    bool erased_ = false;
};

} // namespace nm
