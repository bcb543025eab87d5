#include "desktop/InstanceChannel.h"

#include "desktop/ActionOutcome.h"

#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr qint64 kLongestRequest = 4096;
constexpr qsizetype kLongestSocketPath = sizeof(sockaddr_un::sun_path);

// The display the program talks to, as a safe piece of a file name.
QString displayPart()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        display = qEnvironmentVariable("DISPLAY");
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]")), QStringLiteral("_"));
    return display.isEmpty() ? QStringLiteral("none") : display;
}

// A folder in /tmp that only the user can enter: made by us, and refused if anyone else made
// it or can enter it.
QString privateTemporaryFolder()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/viralon-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        return {};
    return folder;
}

// $XDG_RUNTIME_DIR is the user's own; without it, the private folder in /tmp.
QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists())
        return runtime;
    return privateTemporaryFolder();
}

} // namespace

QString InstanceChannel::socketPath()
{
    const QString name = QStringLiteral("/viralon-%1.socket").arg(displayPart());
    QString folder = runtimeFolder();
    // A socket's path has room for little more than a hundred bytes.
    if (!folder.isEmpty() && QFile::encodeName(folder + name).size() >= kLongestSocketPath)
        folder = privateTemporaryFolder();
    if (folder.isEmpty())
        return {};
    return folder + name;
}

std::optional<QString> InstanceChannel::ask(const QString& request,
                                            std::chrono::milliseconds patience)
{
    const QString path = socketPath();
    if (path.isEmpty())
        return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000))
        return std::nullopt;
    socket.write((request + QLatin1Char('\n')).toUtf8());
    socket.flush();
    QByteArray answer;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!answer.contains('\n')) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !socket.waitForReadyRead(static_cast<int>(left.count())))
            return encodeAnswer({false, QStringLiteral("the running Viralon did not answer")});
        answer += socket.readAll();
    }
    return QString::fromUtf8(answer.left(answer.indexOf('\n')));
}

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler))
{
    // No socket options: with any, Qt binds elsewhere and renames the socket onto the path,
    // which would take it from a running instance. The folder is the user's own anyway.
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::takeConnection);
}

QString InstanceServer::listen()
{
    const QString path = InstanceChannel::socketPath();
    if (path.isEmpty())
        return QStringLiteral("no private folder for the program's socket");
    // A socket left behind by an instance that crashed answers nobody: take its place.
    if (!server_.listen(path)) {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500))
            return QStringLiteral("another Viralon is running on this display");
        QLocalServer::removeServer(path);
        if (!server_.listen(path))
            return server_.errorString();
    }
    return {};
}

void InstanceServer::takeConnection()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kLongestRequest)
                    socket->disconnectFromServer();
                return;
            }
            const QString request = QString::fromUtf8(socket->readLine()).trimmed();
            QPointer<QLocalSocket> client(socket);
            handler_(request, [client](const QString& answer) {
                if (client) {
                    client->write((answer + QLatin1Char('\n')).toUtf8());
                    client->flush();
                }
            });
        });
    }
}
