#pragma once
// One running instance per user and data folder. The first instance listens on a local socket;
// a later launch hands its arguments to it and exits.

#include <QLocalServer>
#include <optional>

class QIODevice;
#include <QObject>
#include <QStringList>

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

signals:
    void argumentsReceived(const QStringList &arguments);

private:
    QLocalServer server_;
};

// The arguments of the message at the front of device, taken from it; nothing while the
// message is incomplete (nothing is taken) or when it is malformed (what was read is dropped).
std::optional<QStringList> readLaunchMessage(QIODevice *device);

// What a launch asks for: "New" for `--action New` or a today-widget URL
// (scheme "nummo.todaywidget", any case); empty otherwise.
QString launchActionFromArguments(const QStringList &arguments);

} // namespace nm
