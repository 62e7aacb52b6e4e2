#pragma once
// A panel that checks the user's cloud account and then runs one operation on the user's
// synced data, with its progress, result and errors:
//   type 0  uploads every object of the book through the sync engine (the lock screen's
//           full-screen panel, with retry, close and confirm buttons)
//   type 2  erases the synced data (the popup of the settings row "erase_iCloud"); after a
//           confirmed erase sync is off on this device (NMCloudEraser)
// States: checking (title "account_checking"), asking (type 2 only: the warning naming what
// goes and the red tick; only the tick starts the erase), running (turning ring), failed
// (warning sheet; in full-screen mode a close button, and retry while sync is set up and its
// login was not refused), done (ring ending in its tick; confirm in full-screen mode). Outside full-screen mode the result is told by a
// toast once the user has left the popup, also when the panel is gone by then.
// In full-screen mode the shown panel is an overlay of its window: Escape closes it (confirms
// once done) unless an upload runs.

#include "FlatGlyphButton.h"
#include "Label.h"
#include "NMCloudError.h"
#include "NMLoadingView.h"
#include "NMPopWarningView.h"

#include <QAbstractButton>
#include <QVariant>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace nm {

class NMiCloudOperationsView : public QWidget {
    Q_OBJECT
public:
    enum OperationType { Upload = 0, Erase = 2 };

    explicit NMiCloudOperationsView(QWidget *parent = nullptr);
    ~NMiCloudOperationsView() override;

    bool fullScreenMode() const { return fullScreenMode_; }
    void setFullScreenMode(bool on) { fullScreenMode_ = on; }
    int operationType() const { return operationType_; }
    void setOperationType(int type) { operationType_ = type; }
    void setConfirmHandler(std::function<void()> handler) { confirmHandler_ = std::move(handler); }
    // Full-screen mode: the way back to the host when the operation could not run.
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
    // The settings row that opened the popup; only kept.
    QVariant indexPathOfSetting() const { return indexPath_; }
    void setIndexPathOfSetting(const QVariant &indexPath) { indexPath_ = indexPath; }

    // false: shows "account_checking"; true (a later appearance of the host) changes nothing.
    void updateStatusWithIsAppeared(bool isAppeared);
    // The account and user checks, then the operation.
    void checkStatusAndStartOperationIfAvailable();
    void retry();
    void confirm();
    // The red tick of the question: starts the erase.
    void confirmErase();
    // Runs the close handler unless an upload runs.
    void closePanel();
    // Takes the results off the panel so that it can be shown again.
    void reset();
    // Takes the turning ring down while a sync still runs (the popup closes).
    void dismissLoadingView();

    Label *titleLabel() const { return titleLabel_; }
    NMLoadingView *loadingView() const { return loadingView_; }
    NMLoadingView *successView() const { return successView_; }
    NMPopWarningView *warningView() const { return warningView_; }
    QAbstractButton *retryButton() const { return retryButton_; }
    QAbstractButton *confirmButton() const { return confirmButton_; }
    QAbstractButton *closeButton() const { return closeButton_; }
    NMPopWarningView *questionView() const { return questionView_; }
    FlatGlyphButton *eraseConfirmButton() const { return eraseConfirmButton_; }
    QString message() const { return message_; }
    // An operation runs (between its start and its result).
    bool isRunning() const { return running_; }
    // The erase waits for its confirmation.
    bool isAsking() const { return asking_; }

    // The name the texts of the current language give the sync store, as it appears in text
    // (its first occurrence as a word); empty when the text does not name it.
    static QString storeNameIn(const QString &text);
    // The error text as the warning shows it: the store's name in bold 20 of the main colour,
    // the rest regular 18 in the common text colour, line spacing 7.
    static AttributedText highlightedDescription(const QString &text, const Label *label);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The checks passed: the operation starts, or for an erase the question comes first.
    void operationAvailable();
    void askBeforeErasing();
    void startOperation();
    void showError(const NMCloudResult &error);
    void showSuccess();
    void operationEnded(const NMCloudResult &error);
    void layoutParts();
    NMLoadingView *makeRing();
    QAbstractButton *makeButton(const QString &key, void (NMiCloudOperationsView::*action)());
    void showButton(QAbstractButton *button);
    bool isUserInPopup() const;
    void removeWarningView();
    // Escape while the panel is the window's top-most overlay.
    void joinOverlays();
    void backAction();
    // What the host is told once the operation ended; also runs when the panel is gone.
    static void afterOperation(const QPointer<NMiCloudOperationsView> &panel, bool fullScreen, int type,
                               const QString &message);

    bool fullScreenMode_ = false;
    int operationType_ = Upload;
    std::function<void()> confirmHandler_;
    std::function<void()> closeHandler_;
    QVariant indexPath_;
    Label *titleLabel_ = nullptr;
    QPointer<NMLoadingView> loadingView_;
    QPointer<NMLoadingView> successView_;
    QPointer<NMPopWarningView> warningView_;
    QPointer<QAbstractButton> retryButton_;
    QPointer<QAbstractButton> confirmButton_;
    QPointer<QAbstractButton> closeButton_;
    QPointer<NMPopWarningView> questionView_;
    QPointer<FlatGlyphButton> eraseConfirmButton_;
    QString message_;
    bool running_ = false;
    bool asking_ = false;
    // Each check gets a number; answers of an earlier one are dropped.
    int generation_ = 0;
};

} // namespace nm
