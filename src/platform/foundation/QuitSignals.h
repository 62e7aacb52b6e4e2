#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a signal on the main thread, so that a quit asked by
// the system runs the app's orderly quit instead of ending the process mid-write. The handler
// itself only writes one byte to a socket pair; the main thread reads it. One instance at a
// time; the default handlers come back when it is destroyed.

#include <QObject>

class QSocketNotifier;

namespace nm {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    // A quit signal arrived (the number of the signal).
    void received(int signalNumber);

private:
    void readSignal();

    int fds_[2] = {-1, -1};
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace nm
