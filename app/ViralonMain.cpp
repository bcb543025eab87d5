#include "app/StartOptions.h"
#include "app/Version.h"
#include "desktop/ActionRunner.h"
#include "desktop/ClipboardKeeper.h"
#include "desktop/DesktopSession.h"
#include "desktop/InstanceChannel.h"
#include "platform/DisplayCheck.h"
#include "platform/Platform.h"
#include "window/Application.h"
#include "window/MainWindow.h"

#include <QClipboard>
#include <QEventLoop>
#include <QScopeGuard>

#include <cstdio>

using namespace std::chrono_literals;

namespace {

// Long enough for a big selection in a slow program; the action's own waits are shorter.
constexpr auto kActionPatience = 20s;

void warn(const QString& message)
{
    std::fprintf(stderr, "viralon: %s\n", qPrintable(message));
}

// The outcome, from the running instance or from ourselves: its message on standard output
// when done, else on standard error.
int reportOutcome(const ActionOutcome& outcome)
{
    if (!outcome.message.isEmpty() && outcome.done)
        std::printf("%s\n", qPrintable(outcome.message));
    else if (!outcome.message.isEmpty())
        warn(outcome.message);
    return outcome.done ? 0 : 1;
}

// With no instance running, the action runs here, as the running one would run it. What we
// hold on the clipboard at its end is the user's and must outlive us: where it cannot be
// handed over, the action does not start, and the clipboard stays as it was.
ActionOutcome convertHere(SelectionAction action, const std::string& scheme)
{
    const ClipboardKeeper::HandOverFolder handOverFolder = ClipboardKeeper::makeHandOverFolder();
    if (handOverFolder.path.isEmpty())
        return {false, handOverFolder.failure};
    const auto cleanUp =
        qScopeGuard([&] { ClipboardKeeper::removeHandOverFolder(handOverFolder.path); });
    ActionRunner runner;
    std::optional<ActionOutcome> outcome;
    QEventLoop loop;
    runner.run(action, scheme, [&](const ActionOutcome& ended) {
        outcome = ended;
        loop.quit();
    });
    if (!outcome)
        loop.exec();
    const QString failed =
        ClipboardKeeper::handOver(Application::applicationFilePath(), handOverFolder.path);
    if (failed.isEmpty())
        return *outcome;
    return {false, outcome->done ? failed : outcome->message + QStringLiteral("; ") + failed};
}

int convertSelection(const StartOptions& options)
{
    QString request = QStringLiteral("convert ") + QString::fromStdString(options.action);
    if (!options.scheme.empty())
        request += QLatin1Char(' ') + QString::fromStdString(options.scheme);
    if (const std::optional<QString> answer = InstanceChannel::ask(request, kActionPatience))
        return reportOutcome(decodeAnswer(*answer));
    const LoadedSettings loaded = loadSettings();
    if (!loaded.warning.isEmpty())
        warn(loaded.warning);
    const std::string scheme =
        options.scheme.empty() ? loaded.settings.scheme.toStdString() : options.scheme;
    return reportOutcome(convertHere(*actionNamed(options.action), scheme));
}

int runProgram(bool background)
{
    if (InstanceChannel::ask(background ? QStringLiteral("ping") : QStringLiteral("show"), 5s))
        return 0;
    const LoadedSettings loaded = loadSettings();
    if (!loaded.warning.isEmpty())
        warn(loaded.warning);
    MainWindow window;
    DesktopSession session(&window, loaded.settings, background);
    if (const QString failed = session.listen(); !failed.isEmpty())
        warn(failed);
    QObject::connect(&window, &MainWindow::SettingsRequested, &session,
                     &DesktopSession::openSettings);
    if (!background)
        window.show();
    return Application::exec();
}

} // namespace

int main(int argc, char** argv)
{
    const StartOptions options = parseStartOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.error.empty()) {
        std::fprintf(stderr, "viralon: %s\nTry 'viralon --help' for more information.\n",
                     options.error.c_str());
        return 2;
    }
    if (options.mode == StartOptions::Mode::Help) {
        std::fputs(startUsage().c_str(), stdout);
        return 0;
    }
    if (options.mode == StartOptions::Mode::Version) {
        std::printf("viralon %s\n", kViralonVersion);
        return 0;
    }
    if (const std::string missing = missingDisplay(); !missing.empty()) {
        std::fprintf(stderr, "viralon: %s\n", missing.c_str());
        return 1;
    }
    Application application(argc, argv);
    // The title of the program, shown as the caption of its error boxes. Set as the name, not
    // the display name, which Qt would add to every window's caption on X11.
    Application::setApplicationName(QStringLiteral("ВИРАЛОН"));
    switch (options.mode) {
    case StartOptions::Mode::KeepClipboard:
        return ClipboardKeeper::keep(QString::fromStdString(options.file));
    case StartOptions::Mode::ConvertSelection:
        return convertSelection(options);
    default:
        return runProgram(options.mode == StartOptions::Mode::Background);
    }
}
