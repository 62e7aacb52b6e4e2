#pragma once
// The small dialog that asks for the password of the cloud server's login (a PostgreSQL cloud).
// The cloud layer asks when its keychain has no password, and once more after the server
// refused one (the dialog then says so first); the answer goes only to the layer, which keeps it
// in the keychain once the server accepts it. A cancelled dialog is not shown again in this
// process.

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

class NMCloudPasswordDialog : public QDialog {
    Q_OBJECT
public:
    // keptInFile: no keychain service runs, so the password is kept in the keychain file
    // (readable by this user alone); the message says where it goes. refused: the server refused
    // the password before; a line above the message says so. unreadableFile: the keychain file
    // that cannot be read (so no saved password could be, nor can one be kept); a line names it
    // and what to do.
    explicit NMCloudPasswordDialog(const QString &address, QWidget *parent = nullptr, bool keptInFile = false,
                                   bool refused = false, const QString &unreadableFile = QString());

    // Whether a password kept now would go to the keychain file rather than the Secret Service.
    static bool keychainIsFile();
    // The keychain file when it is there but cannot be read; empty otherwise.
    static QString unreadableKeychainFile();
    ~NMCloudPasswordDialog() override;

    QByteArray password() const;
    QLineEdit *passwordField() const { return field_; }
    QPushButton *confirmButton() const { return confirm_; }
    QPushButton *cancelButton() const { return cancel_; }

    // For the cloud layer (its thread): shows the dialog on the GUI thread and waits for it.
    // None when the user cancels, after an earlier cancel for this address, or while quitting.
    static std::optional<QByteArray> ask(const QString &address, bool refused = false);
    // Ends every waiting ask with no answer and refuses new ones (quitting, on the GUI thread).
    static void cancelAll();
    // Asks are possible again (start-up; also forgets earlier cancels).
    static void allowAsking();

private:
    QLineEdit *field_ = nullptr;
    QPushButton *confirm_ = nullptr;
    QPushButton *cancel_ = nullptr;
};
