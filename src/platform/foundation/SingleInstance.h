#pragma once
// One running instance per user and data folder. The first instance listens on a local socket;
// a later launch hands its arguments to it and exits.
//
// The socket is the user's alone (its file 0700), and a connection from another user is closed
// unread (the peer's credentials are checked too). A message is a QDataStream QStringList of at
// most kMaxArguments texts in kMaxMessageBytes; anything else, or a sender that has not finished
// its message within the idle time, is dropped with one line in the log. Nothing waits on the
// GUI thread.

#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <optional>

class QIODevice;
class QLocalSocket;

namespace nm {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket name is derived from the user and the app data folder, so instances with
    // different folders (two devices in tests) do not meet.
    static QString serverName();

    explicit SingleInstance(QObject *parent = nullptr);

    // Tries to hand arguments to a running instance; true when one took them.
    static bool forwardToRunningInstance(const QStringList &arguments, int timeoutMs = 2000);
    // Starts listening; false when the name cannot be taken.
    bool listen();
    // The socket file's path while listening.
    QString socketPath() const { return server_.fullServerName(); }

    static constexpr qint64 kMaxMessageBytes = 64 * 1024;
    static constexpr quint32 kMaxArguments = 64;
    static constexpr int kMaxConnections = 8;
    // How long a connection may take to deliver its message (tests shorten it).
    void setIdleTimeout(int ms) { idleTimeoutMs_ = ms; }

signals:
    void argumentsReceived(const QStringList &arguments);

private:
    void accept(QLocalSocket *socket);
    void read(QLocalSocket *socket);

    int idleTimeoutMs_ = 5000;
    int open_ = 0;
    // Last, so that it (and the connections it owns) goes first.
    QLocalServer server_;
};

// The arguments of the message at the front of device, taken from it; nothing while the
// message is incomplete (nothing is taken) or when it is malformed (more than kMaxArguments
// texts, or not a list: *malformed is set and what was read is dropped).
std::optional<QStringList> readLaunchMessage(QIODevice *device, bool *malformed = nullptr);

// What a launch asks for: "New" for `--action New` or a today-widget URL
// (scheme "nummo.todaywidget", any case); empty otherwise.
QString launchActionFromArguments(const QStringList &arguments);

} // namespace nm
