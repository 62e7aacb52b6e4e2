/*
 * Keeps one running instance per user and folder through a local socket named from the user id and
 * a hash of Folders::documents(). The first launch calls listen(), and a later launch calls
 * forwardToRunningInstance(), which writes its arguments as a QDataStream QStringList and waits
 * for the reply "ok". On the listening side, accept() screens each connection by peer uid and by
 * how many are open. read() then parses with readLaunchMessage() until a whole message is there,
 * replies and emits argumentsReceived. The socket property "nm_done" marks a connection whose
 * message was taken.
 */
#include "SingleInstance.h"

#include "Folders.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QLocalSocket>
#include <QTimer>
#include <QUrl>
#include <sys/socket.h>
#include <unistd.h>

namespace nm {

QString SingleInstance::serverName()
{
    // The uid keeps two users apart, and the first 16 hex digits of the SHA-1 keep two folders of
    // one user apart.
    const QByteArray hash = QCryptographicHash::hash(Folders::documents().toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("nummo-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash.toHex().left(16)));
}

SingleInstance::SingleInstance(QObject *parent) : QObject(parent)
{
    // Several connections can wait at one signal, so they are taken until nextPendingConnection()
    // returns null.
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_.nextPendingConnection())
            accept(socket);
    });
}

namespace {

// The user id of the process at the other end; -1 when unknown.
qint64 peerUid(QLocalSocket *socket)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    // If the credentials cannot be read, -1 never equals a uid from getuid(), so accept() drops
    // the connection.
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return qint64(credentials.uid);
}

void drop(QLocalSocket *socket, const char *why)
{
    qWarning("Nummo: a second-launch message was dropped: %s", why);
    socket->abort();
    socket->deleteLater();
}

} // namespace

void SingleInstance::accept(QLocalSocket *socket)
{
    if (peerUid(socket) != qint64(::getuid())) {
        drop(socket, "it came from another user");
        return;
    }
    // open_ counts sockets not yet destroyed, so with kMaxConnections at 8 a ninth live connection
    // is dropped.
    if (open_ >= kMaxConnections) {
        drop(socket, "too many at once");
        return;
    }
    ++open_;
    // The count falls once per socket, whether it ended by disconnect, drop() or the idle timer.
    connect(socket, &QObject::destroyed, this, [this] { --open_; });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    // A sender that stops half-way is not waited for.
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] {
        if (!socket->property("nm_done").toBool())
            drop(socket, "it did not arrive in time");
    });
    idle->start(idleTimeoutMs_);
    // Bytes already buffered when the connection is taken are parsed now rather than waiting for
    // the next readyRead.
    if (socket->bytesAvailable() > 0)
        read(socket);
}

void SingleInstance::read(QLocalSocket *socket)
{
    if (socket->property("nm_done").toBool())
        return;
    // All buffered bytes count, so more than 64 KiB pending drops the connection even if a shorter
    // message is at the front.
    if (socket->bytesAvailable() > kMaxMessageBytes) {
        drop(socket, "it is too long");
        return;
    }
    bool malformed = false;
    const auto args = readLaunchMessage(socket, &malformed);
    if (!args) {
        if (malformed)
            drop(socket, "it is not a list of arguments");
        // An incomplete read was rolled back, so the next readyRead parses from the message start.
        return; // else wait for the rest
    }
    // The socket is marked before replying so timers and later data leave it alone; the signal
    // comes after the flushed reply.
    socket->setProperty("nm_done", true);
    socket->write("ok");
    socket->flush();
    socket->disconnectFromServer();
    emit argumentsReceived(*args);
}

bool SingleInstance::forwardToRunningInstance(const QStringList &arguments, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << arguments;
    socket.write(payload);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The answer is exactly two bytes; anything else means no instance took the arguments.
    while (socket.bytesAvailable() < 2) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.read(2) == "ok";
}

bool SingleInstance::listen()
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(serverName()))
        return true;
    // A stale socket of an instance that died: nobody answers, so take it over.
    QLocalSocket probe;
    probe.connectToServer(serverName());
    // A listener that answers within 500 ms is alive, so its name is left to it; only an
    // unanswered socket file is removed.
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(serverName());
    return server_.listen(serverName());
}

std::optional<QStringList> readLaunchMessage(QIODevice *device, bool *malformed)
{
    if (malformed)
        *malformed = false;
    QDataStream in(device);
    // On ReadPastEnd the transaction is rolled back and nothing is consumed, so a partial message
    // can be read again later.
    in.startTransaction();
    // The count is checked before anything is made for it.
    quint32 count = 0;
    in >> count;
    if (in.status() == QDataStream::Ok && count > SingleInstance::kMaxArguments) {
        in.rollbackTransaction();
        if (malformed)
            *malformed = true;
        return std::nullopt;
    }
    QStringList args;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString arg;
        in >> arg;
        args.append(arg);
    }
    if (in.commitTransaction())
        return args;
    // ReadPastEnd only means more bytes are needed; any other failed status marks the message
    // malformed.
    if (malformed)
        *malformed = in.status() != QDataStream::ReadPastEnd;
    return std::nullopt;
}

QString launchActionFromArguments(const QStringList &arguments)
{
    // The first --action or today-widget URL decides the result, even when its value is not "New".
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("--action") && i + 1 < arguments.size())
            return arguments.at(i + 1) == QLatin1String("New") ? QStringLiteral("New") : QString();
        if (arg.startsWith(QLatin1String("--action=")))
            return arg.mid(9) == QLatin1String("New") ? QStringLiteral("New") : QString();
        const QUrl url(arg, QUrl::StrictMode);
        if (url.isValid() && url.scheme().compare(QLatin1String("nummo.todaywidget"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("New");
    }
    return {};
}

} // namespace nm
