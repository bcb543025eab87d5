#include "desktop/ClipboardKeeper.h"

#include "desktop/ClipboardSnapshot.h"
#include "desktop/InstanceChannel.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>

namespace {

constexpr int kHandOverPatienceMs = 5000;

QString privateFolder()
{
    const QString socket = InstanceChannel::socketPath();
    return socket.isEmpty() ? QString() : socket.section(QLatin1Char('/'), 0, -2);
}

// Spins the event loop until the clipboard belongs to someone else, or the time is up.
bool waitUntilOwnedElsewhere(int patienceMs)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    QElapsedTimer waited;
    waited.start();
    while (clipboard->ownsClipboard() && waited.elapsed() < patienceMs) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        QObject::connect(clipboard, &QClipboard::dataChanged, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !clipboard->ownsClipboard();
}

} // namespace

QString ClipboardKeeper::handOver(const QString& program)
{
    const QString folder = privateFolder();
    if (folder.isEmpty())
        return QStringLiteral("no private folder to hand the clipboard over");
    QTemporaryFile file(folder + QStringLiteral("/viralon-clipboard-XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open() || file.write(ClipboardSnapshot::take().serialize()) < 0 || !file.flush())
        return QStringLiteral("could not keep the clipboard: %1").arg(file.errorString());
    file.close();
    // The keeper outlives us: it must hold none of our caller's pipes, or a caller that reads
    // our output to its end would wait for the keeper too.
    QProcess keeper;
    keeper.setProgram(program);
    keeper.setArguments({QStringLiteral("--keep-clipboard"), file.fileName()});
    keeper.setStandardInputFile(QProcess::nullDevice());
    keeper.setStandardOutputFile(QProcess::nullDevice());
    keeper.setStandardErrorFile(QProcess::nullDevice());
    if (!keeper.startDetached()) {
        QFile::remove(file.fileName());
        return QStringLiteral("could not start a process to keep the clipboard");
    }
    if (!waitUntilOwnedElsewhere(kHandOverPatienceMs))
        return QStringLiteral("the clipboard was not taken over in time");
    return {};
}

int ClipboardKeeper::keep(const QString& contentFile)
{
    // The file is removed once read: take none but one that handOver made.
    const QString folder = privateFolder();
    if (folder.isEmpty() ||
        !contentFile.startsWith(folder + QStringLiteral("/viralon-clipboard-")) ||
        contentFile.contains(QStringLiteral("/../")))
        return 2;
    QFile file(contentFile);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const ClipboardSnapshot snapshot = ClipboardSnapshot::deserialize(file.readAll());
    file.remove();
    if (snapshot.empty())
        return 0;
    snapshot.restore();
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, qApp, [] {
        if (!QGuiApplication::clipboard()->ownsClipboard())
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
