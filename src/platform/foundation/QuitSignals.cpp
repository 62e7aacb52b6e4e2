/*
 * Forwards quit signals to the event loop through a socket pair. The handler writes the signal
 * number as one byte to the write end. A QSocketNotifier on the read end wakes the main thread,
 * and readSignal emits received. gWriteFd is the only state the handler reads.
 */
#include "QuitSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nm {

namespace {
int gWriteFd = -1;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int number)
{
    // errno is restored so the write cannot change it for the code the signal interrupted.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (gWriteFd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(gWriteFd, &byte, 1);
    }
    errno = saved;
}
} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) {
        fds_[0] = fds_[1] = -1;
        return;
    }
    ::fcntl(fds_[1], F_SETFL, ::fcntl(fds_[1], F_GETFL) | O_NONBLOCK);
    gWriteFd = fds_[1];
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    for (int number : kSignals)
        ::signal(number, SIG_DFL);
    // Cleared after default handlers return, so no handler writes to a closed descriptor.
    gWriteFd = -1;
    delete notifier_;
    for (int fd : fds_)
        if (fd >= 0)
            ::close(fd);
}

void QuitSignals::readSignal()
{
    unsigned char byte = 0;
    if (::read(fds_[0], &byte, 1) == 1)
        emit received(int(byte));
}

} // namespace nm
