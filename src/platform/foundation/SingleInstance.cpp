#include "SingleInstance.h"

#include "Folders.h"
#include "StreamReading.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QLocalSocket>
#include <QUrl>
#include <unistd.h>

namespace nm {

QString SingleInstance::serverName()
{
    const QByteArray hash = QCryptographicHash::hash(Folders::documents().toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("nummo-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash.toHex().left(16)));
}

SingleInstance::SingleInstance(QObject *parent) : QObject(parent)
{
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const auto args = readLaunchMessage(socket);
                if (!args)
                    return; // wait for the rest
                socket->write("ok");
                socket->flush();
                emit argumentsReceived(*args);
            });
        }
    });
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
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(serverName());
    return server_.listen(serverName());
}

std::optional<QStringList> readLaunchMessage(QIODevice *device)
{
    QDataStream in(device);
    in.startTransaction();
    QStringList args;
    readStringList(in, args);
    if (!in.commitTransaction())
        return std::nullopt;
    return args;
}

QString launchActionFromArguments(const QStringList &arguments)
{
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
