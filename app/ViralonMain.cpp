#include "app/StartOptions.h"
#include "app/Version.h"
#include "desktop/ClipboardKeeper.h"
#include "desktop/DesktopSession.h"
#include "desktop/InstanceChannel.h"
#include "platform/DisplayCheck.h"
#include "platform/Platform.h"
#include "window/Application.h"
#include "window/MainWindow.h"

#include <QClipboard>
#include <QEventLoop>

#include <cstdio>

using namespace std::chrono_literals;

namespace {

// Long enough for a big selection in a slow program; the action's own waits are shorter.
constexpr auto kActionPatience = 20s;

void warn(const QString& message)
{
    std::fprintf(stderr, "viralon: %s\n", qPrintable(message));
}

// "0 message" or "1 message", from the running instance or from ourselves.
int reportOutcome(const QString& answer)
{
    const bool done = answer.startsWith(QLatin1Char('0'));
    const QString message = answer.mid(2);
    if (!message.isEmpty() && done)
        std::printf("%s\n", qPrintable(message));
    else if (!message.isEmpty())
        warn(message);
    return done ? 0 : 1;
}

ActionOutcome convertHere(SelectionAction action, const std::string& scheme)
{
    std::unique_ptr<DesktopInput> input = Platform::current().desktopInput();
    if (!input)
        return {false, QStringLiteral("this display gives no way to change another program's "
                                      "selection")};
    SelectionConverter converter(std::move(input));
    std::optional<ActionOutcome> outcome;
    QEventLoop loop;
    converter.run(action, scheme, [&](const ActionOutcome& ended) {
        outcome = ended;
        loop.quit();
    });
    if (!outcome)
        loop.exec();
    // Whatever we hold on the clipboard now is the user's: it must outlive us.
    if (QGuiApplication::clipboard()->ownsClipboard()) {
        if (const QString failed = ClipboardKeeper::handOver(Application::applicationFilePath());
            !failed.isEmpty())
            warn(failed);
    }
    return *outcome;
}

int convertSelection(const StartOptions& options)
{
    QString request = QStringLiteral("convert ") + QString::fromStdString(options.action);
    if (!options.scheme.empty())
        request += QLatin1Char(' ') + QString::fromStdString(options.scheme);
    if (const std::optional<QString> answer = InstanceChannel::ask(request, kActionPatience))
        return reportOutcome(*answer);
    const LoadedSettings loaded = loadSettings();
    const std::string scheme =
        options.scheme.empty() ? loaded.settings.scheme.toStdString() : options.scheme;
    const ActionOutcome outcome = convertHere(*actionNamed(options.action), scheme);
    return reportOutcome(outcome.answerLine());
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
