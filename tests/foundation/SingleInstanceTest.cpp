/*
 * Tests the single-instance channel. A listening nm::SingleInstance takes a later launch's
 * arguments over a local socket and emits argumentsReceived, while nm::readLaunchMessage and
 * nm::launchActionFromArguments turn the bytes into a list and then into an action. Messages are
 * the QDataStream form of a QStringList: message() builds a real one, and rawMessage() writes a
 * forged element count followed by hand-made bytes. The socket tests listen on their own instance
 * before any client connects. They check that the socket file is private to the user and that
 * other users are refused even with the mode opened. They also check that malformed, oversized or
 * stalled senders are dropped without holding up a later good one.
 */
#include "SingleInstance.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(SingleInstance, ASecondLaunchHandsItsArgumentsToTheRunningInstance)
{
    nm::SingleInstance running;
    ASSERT_TRUE(running.listen());
    // The spy is attached before the second process starts, so a message that arrives early is
    // still counted.
    QSignalSpy spy(&running, &nm::SingleInstance::argumentsReceived);

    // The real program, started with the same folders, finds this instance and exits at once.
    QProcess second;
    second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    QElapsedTimer timer;
    timer.start();
    second.start(NM_APP_BINARY, {"--action", "New"});
    // A normal exit with code 0 is what a launch that found this instance is expected to give. The
    // child may exit before the server has read its message, so the signal is awaited separately
    // below.
    ASSERT_TRUE(nmtest::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(nmtest::waitUntil([&] { return spy.count() == 1; }));
    const QStringList args = spy.at(0).at(0).toStringList();
    EXPECT_EQ(args, (QStringList{"--action", "New"}));
    EXPECT_EQ(nm::launchActionFromArguments(args), "New");
}

TEST(SingleInstance, LaunchActionFromArguments)
{
    // Only the action "New" is accepted. The todayWidget scheme matches in any letter case and
    // with or without "//". A longer scheme name, other schemes, an empty list and a bare
    // "--action" all give an empty string.
    const struct {
        QStringList args;
        const char *action;
    } cases[] = {
        {{"--action", "New"}, "New"},
        {{"--action=New"}, "New"},
        {{"--action", "Other"}, ""},
        {{"Nummo.todayWidget://cost"}, "New"},
        {{"NUMMO.TODAYWIDGET://cost"}, "New"},
        {{"nummo.todaywidget:"}, "New"},
        {{"Nummo.todayWidgetX://cost"}, ""},
        {{"file:///etc/passwd"}, ""},
        {{"http://example.com"}, ""},
        {{}, ""},
        {{"--action"}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nm::launchActionFromArguments(c.args), QString(c.action)) << c.args.join(' ').toStdString();
}

// A case's taken value is where the buffer's position must end. It is 0 for an incomplete message,
// so the same bytes can be read again once the rest arrives. The last case stops at 8, after the
// count and the odd length.
TEST(SingleInstance, ALaunchMessageIsTakenWholeAndItsCountReservesNothing)
{
    QByteArray whole;
    QDataStream out(&whole, QIODevice::WriteOnly);
    out << QStringList{"--action", "New"};
    const struct {
        QByteArray bytes;
        std::optional<QStringList> arguments;
        qint64 taken;
        bool malformed;
    } cases[] = {
        {whole, QStringList{"--action", "New"}, whole.size(), false},
        {whole + whole, QStringList{"--action", "New"}, whole.size(), false}, // one message a read
        {whole.left(whole.size() - 3), std::nullopt, 0, false},              // the rest has not arrived
        {QByteArray("NUMM"), std::nullopt, 0, true},                         // 1.3 billion claimed by four bytes
        {QByteArray("\xff\xff\xff\xff\x00\x00\x00\x02hi", 10), std::nullopt, 0, true},
        {QByteArray("\x00\x00\x00\x01\x00\x00\x00\x03hi", 10), std::nullopt, 8, true}, // odd text length: dropped
    };
    for (const auto &c : cases) {
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        // Preset to the opposite of the expected value, so a call that never writes the flag fails
        // the check.
        bool malformed = !c.malformed;
        EXPECT_EQ(nm::readLaunchMessage(&buffer, &malformed), c.arguments) << c.bytes.toHex().toStdString();
        EXPECT_EQ(buffer.pos(), c.taken) << c.bytes.toHex().toStdString();
        EXPECT_EQ(malformed, c.malformed) << c.bytes.toHex().toStdString();
    }
}

namespace {

// QDataStream writes a QStringList as a 32-bit count, then each string as a 32-bit byte length
// followed by UTF-16 data.
QByteArray message(const QStringList &args)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << args;
    return bytes;
}

// Only the count is serialized, so a case can claim any number of elements and supply whatever
// bytes follow.
QByteArray rawMessage(quint32 count, const QByteArray &rest)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << count;
    return bytes + rest;
}

// Connects as the user nobody from a child process and sends bytes: 'r' when it could not
// connect, 'o' when the server answered "ok", 'c' when the server closed the connection.
char asAnotherUser(const QString &path, const QByteArray &bytes)
{
    int result[2];
    if (::pipe(result) != 0)
        return '?';
    const QByteArray where = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        char verdict = '?';
        // The group is dropped before the user, because after setuid the process may no longer
        // change its group. If either call fails, the verdict stays '?'.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            // The copy stops one byte short and the address was zero-initialised, so sun_path
            // always ends in a zero.
            std::strncpy(address.sun_path, where.constData(), sizeof address.sun_path - 1);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
                verdict = 'r';
            } else {
                (void)!::write(fd, bytes.constData(), size_t(bytes.size()));
                char answer[2] = {};
                // The verdict is 'o' only when two bytes arrive and the first is 'o'. A close or a
                // short read gives 'c'.
                verdict = ::read(fd, answer, 2) == 2 && answer[0] == 'o' ? 'o' : 'c';
            }
        }
        (void)!::write(result[1], &verdict, 1);
        ::_exit(0);
    }
    ::close(result[1]);
    ::fcntl(result[0], F_SETFL, O_NONBLOCK);
    char verdict = '?';
    // The read end was made non-blocking, so this poll gives up after 20 s instead of hanging. In
    // that case the verdict stays '?'.
    nmtest::waitUntil([&] { return ::read(result[0], &verdict, 1) == 1; }, 20000);
    ::close(result[0]);
    ::waitpid(child, nullptr, 0);
    return verdict;
}

// Sends bytes on a new connection; true when the server closed it without an answer.
bool droppedAfter(const QByteArray &bytes)
{
    QLocalSocket socket;
    socket.connectToServer(nm::SingleInstance::serverName());
    // A failed connect returns false, so it never passes for a dropped message.
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(bytes);
    socket.flush();
    nmtest::waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState || socket.bytesAvailable() > 0; });
    // A reply such as "ok" leaves bytes to read, so the result is false even when the server
    // closes afterwards.
    return socket.state() == QLocalSocket::UnconnectedState && socket.readAll().isEmpty();
}

} // namespace

TEST(SingleInstance, TheSocketIsTheUsersAloneAndOtherUsersAreShutOut)
{
    nm::SingleInstance running;
    ASSERT_TRUE(running.listen());
    QSignalSpy spy(&running, &nm::SingleInstance::argumentsReceived);
    const QByteArray path = QFile::encodeName(running.socketPath());
    struct stat info {};
    ASSERT_EQ(::stat(path.constData(), &info), 0) << path.constData();
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    // 077 selects the group and other permission bits, and all of them must be clear.
    EXPECT_EQ(info.st_mode & 077, 0u) << "the socket is open to others: " << std::oct << info.st_mode;

    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root (the CI runs as root)";
    // The file's mode keeps another user out.
    EXPECT_EQ(asAnotherUser(running.socketPath(), message({"--action", "New"})), 'r');
    // Even with the file opened up, the peer's credentials do.
    ASSERT_EQ(::chmod(path.constData(), 0777), 0);
    // With mode 0777 the connect itself can succeed, so only the server's own check can shut the
    // other user out. It must then close without answering.
    const char opened = asAnotherUser(running.socketPath(), message({"--action", "New"}));
    ::chmod(path.constData(), 0700);
    if (opened == 'r')
        GTEST_SKIP() << "the socket's folder is closed to other users, so the credential check is not reached";
    EXPECT_EQ(opened, 'c');
    // Lets a signal the server might have queued be delivered before the spy is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
}

TEST(SingleInstance, MalformedOversizedAndStalledMessagesAreDroppedAndTheNextOneStillArrives)
{
    nm::SingleInstance running;
    // A short idle timeout makes the half-message case drop quickly instead of waiting.
    running.setIdleTimeout(300);
    ASSERT_TRUE(running.listen());
    QSignalSpy spy(&running, &nm::SingleInstance::argumentsReceived);

    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"a list that claims two billion entries", rawMessage(0x7fffffff, QByteArray())},
        {"a text of an odd number of bytes", rawMessage(1, QByteArray("\0\0\0\3abc", 7))},
        {"more than the message limit", rawMessage(1, QByteArray("\0\x03\x0d\x40", 4) + QByteArray(100 * 1024, 'a'))},
        {"too many arguments", message(QStringList(int(nm::SingleInstance::kMaxArguments) + 1, "x"))},
        {"half a message, then nothing", message({"--action", "New"}).left(9)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(droppedAfter(c.bytes));
        EXPECT_EQ(spy.count(), 0);
    }

    // A sender that stalls does not hold up another: the GUI thread never waits on it.
    running.setIdleTimeout(60000);
    QLocalSocket stalled;
    stalled.connectToServer(nm::SingleInstance::serverName());
    ASSERT_TRUE(stalled.waitForConnected(2000));
    // Six bytes are the count and half of the first string's length, so the server waits for more.
    stalled.write(message({"--action", "New"}).left(6));
    stalled.flush();
    QLocalSocket good;
    good.connectToServer(nm::SingleInstance::serverName());
    ASSERT_TRUE(good.waitForConnected(2000));
    good.write(message({"--action", "New"}));
    good.flush();
    // Waits for both the signal and the two reply bytes, since either can come first.
    ASSERT_TRUE(nmtest::waitUntil([&] { return spy.count() == 1 && good.bytesAvailable() >= 2; }));
    EXPECT_EQ(good.read(2), QByteArray("ok"));
    EXPECT_EQ(spy.at(0).at(0).toStringList(), (QStringList{"--action", "New"}));
    // The stalled sender is still connected, so the good message was handled while it was pending.
    EXPECT_EQ(stalled.state(), QLocalSocket::ConnectedState);
}
