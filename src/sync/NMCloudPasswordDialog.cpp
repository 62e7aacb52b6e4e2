/*
 * Hands a password request from any thread to the GUI thread and blocks the asker until the dialog
 * ends or a quit cancels it. Each request is a shared pending record with its own lock and
 * condition. A global lock guards the list of waiting records, the quitting flag and the set of
 * declined addresses. present builds the dialog on the GUI thread, and its finished signal settles
 * the record; cancelAll settles every waiting record with no answer. The two kinds of lock are
 * never held at the same time.
 */
#include "NMCloudPasswordDialog.h"

#include "Glossmer.h"
#include "SecretStore.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QThread>
#include <QVBoxLayout>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// One waiting ask, shared by the asking thread, the dialog's finished handler and cancelAll;
// whichever settles it first decides the answer.
struct PendingAsk {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::optional<QByteArray> answer;
    QPointer<NMCloudPasswordDialog> dialog; // GUI thread only

    void finish(std::optional<QByteArray> value)
    {
        std::lock_guard lock(mutex);
        // A second settle changes nothing: after cancelAll answered none, the dialog closing and
        // calling finish again is ignored.
        if (done)
            return;
        done = true;
        answer = std::move(value);
        cv.notify_all();
    }
};

// Guards gClosing, gDeclined and gPending.
std::mutex gMutex;
bool gClosing = false;
// Addresses whose dialog ended without a password; asks for them return none until allowAsking
// clears the set.
QSet<QString> gDeclined;
std::vector<std::shared_ptr<PendingAsk>> gPending;

// Prefers the active window, else the first visible top-level window that is not a dialog; null
// leaves the dialog without a parent.
QWidget *parentWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && !qobject_cast<QDialog *>(w))
            return w;
    return nullptr;
}

void present(const std::shared_ptr<PendingAsk> &pending, const QString &address, bool keptInFile, bool refused,
             const QString &unreadableFile)
{
    {
        std::lock_guard lock(pending->mutex);
        // An ask already settled, for example by cancelAll before this queued call ran, gets no
        // dialog.
        if (pending->done)
            return;
    }
    auto *dialog = new NMCloudPasswordDialog(address, parentWindow(), keptInFile, refused, unreadableFile);
    // The dialog deletes itself on close, and the guarded pointer then becomes null, so cancelAll
    // skips a deleted dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    pending->dialog = dialog;
    QObject::connect(dialog, &QDialog::finished, dialog, [pending, dialog, address](int result) {
        // An accepted dialog with an empty field counts as a cancel and marks the address
        // declined.
        if (result == QDialog::Accepted && !dialog->password().isEmpty()) {
            pending->finish(dialog->password());
        } else {
            {
                std::lock_guard lock(gMutex);
                gDeclined.insert(address);
            }
            pending->finish(std::nullopt);
        }
        // Clears the typed password from the field once it has been read.
        dialog->passwordField()->clear();
    });
    // open shows the dialog window-modal and returns at once; the answer arrives through finished.
    dialog->open();
}

} // namespace

NMCloudPasswordDialog::NMCloudPasswordDialog(const QString &address, QWidget *parent, bool keptInFile, bool refused,
                                             const QString &unreadableFile)
    : QDialog(parent)
{
    setWindowTitle(NMLocalizedString(QStringLiteral("cloud_password_title")));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    // Lines above the message, in bold: why the password is asked for again.
    auto addNote = [this, layout](const QString &name, const QString &text) {
        auto *note = new QLabel(text, this);
        note->setObjectName(name);
        note->setWordWrap(true);
        QFont bold = note->font();
        bold.setBold(true);
        note->setFont(bold);
        layout->addWidget(note);
    };
    if (refused)
        addNote(QStringLiteral("cloudPasswordRefused"), NMLocalizedString(QStringLiteral("cloud_password_refused")));
    // The %1 in the unreadable-keychain text is replaced by the file's path.
    if (!unreadableFile.isEmpty())
        addNote(QStringLiteral("cloudPasswordKeychainUnreadable"),
                NMLocalizedString(QStringLiteral("cloud_password_keychain_unreadable"))
                    .replace(QStringLiteral("%1"), unreadableFile));
    auto *message = new QLabel(NMLocalizedString(keptInFile ? QStringLiteral("cloud_password_message_file")
                                                            : QStringLiteral("cloud_password_message")),
                               this);
    message->setObjectName(QStringLiteral("cloudPasswordMessage"));
    message->setWordWrap(true);
    auto *place = new QLabel(address, this);
    place->setWordWrap(true);
    place->setTextInteractionFlags(Qt::TextSelectableByMouse);
    field_ = new QLineEdit(this);
    field_->setEchoMode(QLineEdit::Password);
    field_->setObjectName(QStringLiteral("cloudPassword"));
    cancel_ = new QPushButton(NMLocalizedString(QStringLiteral("cancel")), this);
    confirm_ = new QPushButton(NMLocalizedString(QStringLiteral("confirm")), this);
    confirm_->setDefault(true);
    // Confirm stays disabled until text is typed; the textChanged connection below keeps it in
    // step with the field.
    confirm_->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    layout->addWidget(message);
    layout->addWidget(place);
    layout->addWidget(field_);
    layout->addLayout(buttons);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString &text) { confirm_->setEnabled(!text.isEmpty()); });
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(300);
}

NMCloudPasswordDialog::~NMCloudPasswordDialog() = default;

QByteArray NMCloudPasswordDialog::password() const { return field_->text().toUtf8(); }

bool NMCloudPasswordDialog::keychainIsFile()
{
    return nm::Keychain::backendName(nm::Keychain::shared().get()) == QLatin1String("file");
}

QString NMCloudPasswordDialog::unreadableKeychainFile()
{
    const auto store = nm::Keychain::shared();
    auto *file = dynamic_cast<nm::FileSecretStore *>(store.get());
    // Empty when the store is not a file store or when its file can be read.
    return file && !file->isReadable() ? file->filePath() : QString();
}

std::optional<QByteArray> NMCloudPasswordDialog::ask(const QString &address, bool refused)
{
    auto pending = std::make_shared<PendingAsk>();
    {
        std::lock_guard lock(gMutex);
        // Answers none at once while quitting, after an earlier cancel for this address, or
        // without an application object; qApp is checked before its thread is read below.
        if (gClosing || gDeclined.contains(address) || !qApp)
            return std::nullopt;
        // Registered before any dialog exists, so cancelAll can settle this ask even before
        // present runs.
        gPending.push_back(pending);
    }
    // Asked here, on the cloud layer's thread: the look for a keychain service may wait on the bus.
    const bool keptInFile = keychainIsFile();
    const QString unreadableFile = keptInFile ? unreadableKeychainFile() : QString();
    // On the GUI thread a blocking wait would freeze the dialog, so events are pumped here until
    // the ask is settled.
    if (QThread::currentThread() == qApp->thread()) {
        present(pending, address, keptInFile, refused, unreadableFile);
        while (true) {
            {
                std::lock_guard lock(pending->mutex);
                if (pending->done)
                    break;
            }
            // Sleeps until an event arrives; the dialog's answer is handled as one of these
            // events.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    } else {
        // From another thread, the dialog is built by a queued call on the application object, and
        // this thread sleeps on the ask's condition until finish wakes it.
        QMetaObject::invokeMethod(
            qApp,
            [pending, address, keptInFile, refused, unreadableFile] {
                present(pending, address, keptInFile, refused, unreadableFile);
            },
            Qt::QueuedConnection);
        std::unique_lock lock(pending->mutex);
        pending->cv.wait(lock, [&] { return pending->done; });
    }
    std::lock_guard lock(gMutex);
    // Removed so cancelAll no longer sees this ask; the answer is read after done was set, so
    // nothing writes it any more.
    std::erase(gPending, pending);
    return pending->answer;
}

void NMCloudPasswordDialog::cancelAll()
{
    // The list is copied under the lock and settled outside it, because closing a dialog runs its
    // finished handler, which takes the global lock again.
    std::vector<std::shared_ptr<PendingAsk>> pending;
    {
        std::lock_guard lock(gMutex);
        // Refuses new asks until allowAsking.
        gClosing = true;
        pending = gPending;
    }
    for (const auto &p : pending) {
        p->finish(std::nullopt);
        // Closing rejects the dialog, whose handler also marks its address declined; its own
        // finish call is then ignored.
        if (p->dialog)
            p->dialog->close();
    }
}

void NMCloudPasswordDialog::allowAsking()
{
    std::lock_guard lock(gMutex);
    // Asks already waiting are not affected.
    gClosing = false;
    gDeclined.clear();
}
