#pragma once
// The erase popup: a warning and, after 0.75 s, the confirm button. Confirming erases the book
// on this device (NMEraseLocalData) on a background queue under a turning ring, then shows how
// many records went, ends the ring in its tick and posts
// kNMDidEraseLocalAllDataCompleteNotification. Closing the popup before confirming erases
// nothing; closing it during the erase lets the erase finish and shows the "done" toast.

#include "Label.h"
#include "NMBaseController.h"
#include "NMLoadingView.h"
#include "NMPopWarningView.h"
#include "FlatGlyphButton.h"

#include <QPointer>

namespace nm {

inline const QString kNMDidEraseLocalAllDataCompleteNotification = QStringLiteral("kNMDidEraseLocalAllDataCompleteNotification");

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
    void eraseDidEnd(bool ok, qint64 erased);

    QPointer<NMPopWarningView> warningView_;
    QPointer<FlatGlyphButton> confirmButton_;
    QPointer<NMLoadingView> loadingView_;
    QPointer<Label> infoLabel_;
    bool erasing_ = false;
    bool erased_ = false;
};

} // namespace nm
