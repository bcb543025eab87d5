// How a start of viralon finds its way: its command line, whether the focused window is a
// terminal, and the local socket through which a second start reaches the running instance
// (real sockets in scratch folders; offscreen platform).

#include "app/StartOptions.h"
#include "desktop/ActionOutcome.h"
#include "desktop/InstanceChannel.h"
#include "desktop/SelectionAction.h"
#include "desktop/UnixSocket.h"
#include "platform/PseudoTerminal.h"
#include "platform/TerminalClasses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include <csignal>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

// Tests three things: parsing the start's command line and printing its usage, telling terminals
// from other windows, and the one-line request and answer talk between a second start and the
// running instance. Data slots feed rows to the slot of the same name, and before each row init()
// points the environment at a fresh scratch folder, from which the socket's path is derived.
// Channel tests either serve requests inside this process, through askServed(), or start the real
// program with --background and wait until it answers a ping. Answers travel as a status digit, a
// space and a message. Since the environment is shared by the whole process, cleanup() puts it
// back after each row.
Q_DECLARE_METATYPE(StartOptions::Mode)

char* toString(StartOptions::Mode mode)
{
    // Indexed by the enumerator's value, so the names must stand in the order of
    // StartOptions::Mode; a mode added there without a name here would read past the end.
    static const char* const kNames[] = {"Window",        "Background", "ConvertSelection",
                                         "KeepClipboard", "Help",       "Version"};
    // Qt Test frees the returned text with delete[], so it has to be a copy made by qstrdup() and
    // not the static string itself.
    return qstrdup(kNames[static_cast<int>(mode)]);
}

namespace {

// Takes the place of an empty optional in comparisons, so that a failure prints readable text. No
// encoded answer can equal it, as those begin with 0 or 1.
const QString kNoAnswer = QStringLiteral("<no instance answered>");

// ask() blocks its caller, as it does in a second start of the program: it runs on a thread of
// its own while this one serves the request.
std::optional<QString> askServed(const QString& request, std::chrono::milliseconds patience = 2s)
{
    // The request is captured by value, so the thread works on its own copy.
    auto asked = std::async(std::launch::async, [request, patience] {
        return InstanceChannel::ask(request, patience);
    });
    // Waiting on the future directly would stop this thread's events, and with them the server
    // that has to answer; the request would then run into its timeout. wait_for(0ms) merely polls,
    // and events are handled between polls.
    while (asked.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return asked.get();
}

// What an instance that crashed leaves behind: a socket file no one listens on.
bool leaveStaleSocket(const QString& path)
{
    // Uses the system calls directly because the file has to outlive its socket: closing a bound
    // descriptor does not remove the file, and without a listen() a later connect is refused.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The path has to be shorter than sun_path, not just as long, to leave room for the closing
    // zero that the zeroed structure supplies: with the 108 bytes of Linux, 107 at most.
    if (socket < 0 || name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    // The whole structure is passed as the length, so the name ends at its first zero byte.
    const bool bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    // The file is looked for after the close, which confirms that it is still there without its
    // owner.
    return bound && QFileInfo::exists(path);
}

// What privateFolderInTemp() finds at the place of the program's own folder in the temporary
// directory before the socket's path is asked for.
enum class Folder
{
    Missing,      // nothing there yet: we make it
    OpenToOthers, // ours, but others may enter it
    OtherUsers,   // made by someone else
    Link,         // a symbolic link to a private folder
    File,         // a file in its place
};

} // namespace

// Lets a Folder be a column of test data. It stands outside the unnamed namespace because the
// macro specializes a Qt template at global scope.
Q_DECLARE_METATYPE(Folder)

class StartTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each row and cleanup() after it, also when the row failed or was
    // skipped, so rows do not see one another's environment.
    void init();
    void cleanup();

    // A slot whose name ends in _data is not run as a test: it fills the table of rows for the
    // slot named without the ending.
    void startOptions_data();
    void startOptions();
    void usageNamesEveryOption();
    void usageWrapsTheActionList();

    void answerLines_data();
    void answerLines();
    void answerStaysOneLine();
    void actionRunsAloneAsTheInstanceRunsIt_data();
    void actionRunsAloneAsTheInstanceRunsIt();
    void instanceAnswersEachLine_data();
    void instanceAnswersEachLine();

    void terminalClasses_data();
    void terminalClasses();
    void terminalsByWhatTheyHold();

    void answersRequests_data();
    void answersRequests();
    void unansweredRequestTimesOut();
    void secondServerIsRefused();
    void staleSocketIsTakenOver();
    void askWithoutServer();
    void socketPerDisplay_data();
    void socketPerDisplay();
    void privateFolderInTemp_data();
    void privateFolderInTemp();

private:
    // Every variable that a test here changes must be listed, or its value leaks into later rows.
    // TMPDIR is changed by privateFolderInTemp() alone.
    static constexpr std::array kVariables{"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY",
                                           "TMPDIR"};
    // Runs parallel to kVariables. An empty optional means the variable was unset, which differs
    // from set but empty.
    std::array<std::optional<QByteArray>, kVariables.size()> saved_;
    // The runtime folder of the current row, replaced in init() and removed in cleanup().
    std::unique_ptr<QTemporaryDir> runtime_;
};

void StartTest::init()
{
    for (std::size_t i = 0; i < kVariables.size(); ++i) {
        // qgetenv() gives an empty array for unset and for empty alike, so whether the variable is
        // set is asked separately.
        saved_[i] = qEnvironmentVariableIsSet(kVariables[i]) ? std::optional(qgetenv(kVariables[i]))
                                                             : std::nullopt;
    }
    // A new folder for each row, so that a socket left by one row cannot answer in the next.
    // QTemporaryDir makes it accessible to its owner alone.
    runtime_ = std::make_unique<QTemporaryDir>();
    QVERIFY(runtime_->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_->path()));
    // A fixed display makes the socket's name predictable: privateFolderInTemp() expects it to end
    // in _97. Programs started by a test inherit these values and so meet on the same socket.
    qputenv("DISPLAY", ":97");
    qunsetenv("WAYLAND_DISPLAY");
}

void StartTest::cleanup()
{
    for (std::size_t i = 0; i < kVariables.size(); ++i) {
        if (saved_[i])
            qputenv(kVariables[i], *saved_[i]);
        else
            qunsetenv(kVariables[i]);
    }
    // Destroying the object deletes the folder with whatever sockets are still in it.
    runtime_.reset();
}

void StartTest::startOptions_data()
{
    using Mode = StartOptions::Mode;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("scheme");
    // Where the command line is wrong, only what the error says counts.
    QTest::addColumn<QString>("errorHas");

    QTest::newRow("no arguments") << QStringList{} << Mode::Window << ""
                                  << ""
                                  << "";
    QTest::newRow("background") << QStringList{"--background"} << Mode::Background << ""
                                << ""
                                << "";
    // Rows come from the list of actions itself, so an action added there is tested without a
    // change here.
    for (const SelectionAction action : kSelectionActions) {
        // Only the pointer is passed on, so the length is found by the closing zero: an action's
        // name must be zero-terminated.
        const QString name = QString::fromUtf8(actionName(action).data());
        QTest::addRow("convert %s", qPrintable(name))
            << QStringList{"--convert-selection", name} << Mode::ConvertSelection << name << ""
            << "";
    }
    QTest::newRow("to-latin with a scheme")
        << QStringList{"--convert-selection", "to-latin", "--scheme", "iso_9_1954"}
        << Mode::ConvertSelection << "to-latin"
        << "iso_9_1954"
        << "";
    // The same pair of options as above in reverse order: the scheme cannot be checked against the
    // action until the whole line is read.
    QTest::newRow("scheme first") << QStringList{"--scheme", "gost_779", "--convert-selection",
                                                 "to-cyrillic"}
                                  << Mode::ConvertSelection << "to-cyrillic"
                                  << "gost_779"
                                  << "";
    QTest::newRow("keep the clipboard")
        << QStringList{"--keep-clipboard", "/run/user/1000/viralon-clipboard"}
        << Mode::KeepClipboard << ""
        << ""
        << "";
    QTest::newRow("help") << QStringList{"--help"} << Mode::Help << ""
                          << ""
                          << "";
    QTest::newRow("help, short") << QStringList{"-h"} << Mode::Help << ""
                                 << ""
                                 << "";
    QTest::newRow("version") << QStringList{"--version"} << Mode::Version << ""
                             << ""
                             << "";

    // From here on the lines are wrong. Their mode, action and scheme are fillers that
    // startOptions() does not compare.
    QTest::newRow("unknown scheme")
        << QStringList{"--convert-selection", "to-latin", "--scheme", "klingon"} << Mode::Window
        << ""
        << ""
        << "unknown scheme 'klingon'";
    // The scheme itself is known, and the row above with to-latin accepts it; what fails is its
    // pairing with to-cyrillic.
    QTest::newRow("scheme with no way back")
        << QStringList{"--convert-selection", "to-cyrillic", "--scheme", "iso_9_1954"}
        << Mode::Window << ""
        << ""
        << "does not convert back";
    QTest::newRow("scheme for swapping the layout")
        << QStringList{"--convert-selection", "swap-layout", "--scheme", "gost_779"} << Mode::Window
        << ""
        << ""
        << "takes no scheme";
    QTest::newRow("scheme without an action")
        << QStringList{"--scheme", "gost_779"} << Mode::Window << ""
        << ""
        << "goes with --convert-selection";
    QTest::newRow("scheme for the background")
        << QStringList{"--background", "--scheme", "gost_779"} << Mode::Window << ""
        << ""
        << "goes with --convert-selection";
    QTest::newRow("unknown action")
        << QStringList{"--convert-selection", "to-klingon"} << Mode::Window << ""
        << ""
        << "unknown action 'to-klingon'";
    // An option at the very end of the line has no word after it to take as its value.
    QTest::newRow("action missing") << QStringList{"--convert-selection"} << Mode::Window << ""
                                    << ""
                                    << "'--convert-selection' needs a value";
    QTest::newRow("scheme missing")
        << QStringList{"--convert-selection", "to-latin", "--scheme"} << Mode::Window << ""
        << ""
        << "'--scheme' needs a value";
    QTest::newRow("file missing") << QStringList{"--keep-clipboard"} << Mode::Window << ""
                                  << ""
                                  << "'--keep-clipboard' needs a value";
    QTest::newRow("unknown option") << QStringList{"--foreground"} << Mode::Window << ""
                                    << ""
                                    << "unknown option '--foreground'";
    // The action takes one word, so a second one is read as an option of its own and refused.
    QTest::newRow("word left over")
        << QStringList{"--convert-selection", "to-latin", "now"} << Mode::Window << ""
        << ""
        << "unknown option 'now'";
}

void StartTest::startOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(StartOptions::Mode, mode);
    QFETCH(QString, action);
    QFETCH(QString, scheme);
    QFETCH(QString, errorHas);

    // Holds the arguments without the program's name: the row without arguments passes an empty
    // vector.
    std::vector<std::string> argv;
    for (const QString& argument : arguments)
        argv.push_back(argument.toStdString());
    const StartOptions options = parseStartOptions(argv);
    const QString error = QString::fromStdString(options.error);
    // A non-empty errorHas marks a row that must fail. It returns early because the other fields
    // carry no promise after an error.
    if (!errorHas.isEmpty()) {
        QVERIFY2(error.contains(errorHas), qPrintable(QStringLiteral("error: \"%1\"").arg(error)));
        return;
    }
    // Checked before the fields, so that a refused line shows the parser's own message instead of
    // a puzzling difference in mode.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(options.mode, mode);
    QCOMPARE(QString::fromStdString(options.action), action);
    QCOMPARE(QString::fromStdString(options.scheme), scheme);
}

void StartTest::usageNamesEveryOption()
{
    const QString usage = QString::fromStdString(startUsage());
    // The fixed options are listed by hand, and the actions are added from their list.
    // --keep-clipboard is absent because the usage text does not show it.
    QStringList words{"--background", "--convert-selection", "--scheme", "--help", "--version"};
    for (const SelectionAction action : kSelectionActions)
        words << QString::fromUtf8(actionName(action).data());
    for (const QString& word : words)
        QVERIFY2(usage.contains(word), qPrintable(word));
}

// The list of actions comes from the catalogue and is wrapped to the column of descriptions.
void StartTest::usageWrapsTheActionList()
{
    // Compares the text whole, since the layout is the point. Descriptions begin after 23
    // characters: '  --background' takes 14 and gets 9 spaces, while '  --convert-selection
    // ACTION' takes 28 and so pushes its description to the next line.
    QCOMPARE(QString::fromStdString(startUsage()),
             QStringLiteral(
                 "Usage: viralon [--background]\n"
                 "       viralon --convert-selection ACTION [--scheme NAME]\n"
                 "\n"
                 "Shows the window; with a Viralon already running on this display, shows its "
                 "window.\n"
                 "\n"
                 "  --background         run without showing the window: system-wide shortcuts "
                 "and\n"
                 "                       the tray icon only\n"
                 "  --convert-selection ACTION\n"
                 "                       convert the selected text of the focused application "
                 "in\n"
                 "                       place and exit; ACTION is fix-layout, swap-layout, "
                 "to-latin\n"
                 "                       or to-cyrillic\n"
                 "  --scheme NAME        the transliteration scheme for to-latin and to-cyrillic\n"
                 "                       (see 'viralon-convert --list-schemes')\n"
                 "  --help               show this help and exit\n"
                 "  --version            show the version and exit\n"));
}

void StartTest::answerLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("message"); // for a line that cannot be read: what it contains
    // False where the decoder accepts or reports a line that the encoder would write differently,
    // so the way back is not compared.
    QTest::addColumn<bool>("wellFormed"); // encoding the outcome gives the line back

    QTest::newRow("done") << "0 " << true << "" << true;
    QTest::newRow("done, with a message") << "0 the clipboard's text is converted, paste it" << true
                                          << "the clipboard's text is converted, paste it" << true;
    QTest::newRow("failed") << "1 unknown action 'x'" << false << "unknown action 'x'" << true;
    QTest::newRow("failed, no message") << "1 " << false << "" << true;
    // One space belongs to the format and the rest to the message: of the four spaces after the 1,
    // three remain.
    QTest::newRow("message of spaces") << "1    " << false << "   " << true;
    // Only the first character is the status; the second digit is part of the message.
    QTest::newRow("message starting with a digit") << "0 1 done" << true << "1 done" << true;
    QTest::newRow("not ASCII") << "1 схема 'ё'" << false << "схема 'ё'" << true;
    // Read as done although the space is missing. Encoding the outcome gives '0 ' with its space,
    // hence not well formed.
    QTest::newRow("status alone") << "0" << true << "" << false;
    // Lines that cannot be read count as failed, and the message says so or quotes the line, so a
    // garbled answer is not taken for success.
    QTest::newRow("empty line") << "" << false << "cannot be read" << false;
    QTest::newRow("unknown status") << "2 what" << false << "\"2 what\"" << false;
    QTest::newRow("no space after the status") << "0done" << false << "\"0done\"" << false;
    QTest::newRow("space first") << " 0 done" << false << "cannot be read" << false;
    QTest::newRow("a word") << "yes" << false << "\"yes\"" << false;
}

void StartTest::answerLines()
{
    QFETCH(QString, line);
    QFETCH(bool, done);
    QFETCH(QString, message);
    QFETCH(bool, wellFormed);

    const ActionOutcome outcome = decodeAnswer(line);
    QCOMPARE(outcome.done, done);
    // A well-formed line must survive decoding and encoding unchanged. For the others the message
    // is only searched, and an empty expectation matches any text, so 'status alone' checks
    // nothing but its status.
    if (wellFormed) {
        QCOMPARE(outcome.message, message);
        QCOMPARE(encodeAnswer(outcome), line);
    } else {
        QVERIFY2(outcome.message.contains(message), qPrintable(outcome.message));
    }
}

void StartTest::answerStaysOneLine()
{
    // A line break ends an answer on the socket, so one inside a message would split it in two.
    // Each break character becomes one space: the closing \r\n leaves two.
    QCOMPARE(encodeAnswer({false, QStringLiteral("two\nlines\r\n")}),
             QStringLiteral("1 two lines  "));
}

namespace {

struct Finished
{
    // -1 stays when the program did not start or finish in time, and so cannot pass for the status
    // 1 that the test expects.
    int exitCode = -1;
    QString err;
};

// The process belongs to the caller, who can still look at it afterwards. A run that gives no
// result in 30 seconds comes back as a default Finished.
Finished runViralon(QProcess& process, const QStringList& arguments)
{
    process.start(QStringLiteral(VIRALON_PATH), arguments);
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

void StartTest::actionRunsAloneAsTheInstanceRunsIt_data()
{
    QTest::addColumn<bool>("instanceRunning");
    QTest::newRow("no instance running") << false;
    QTest::newRow("an instance running") << true;
}

// Where the desktop gives no input (here the offscreen platform), the action falls back to the
// clipboard, which holds nothing for a program without a window in front: the same line and
// status whichever process runs it.
void StartTest::actionRunsAloneAsTheInstanceRunsIt()
{
    QFETCH(bool, instanceRunning);
    QProcess instance;
    // Declared after the process, so it runs first and still finds it alive. It also runs when a
    // check returns early, which keeps a background instance from outliving its row. It asks
    // politely, kills after 5 seconds, then waits for the end; for a process that is not running
    // these calls do nothing.
    const auto stopInstance = qScopeGuard([&] {
        instance.terminate();
        if (!instance.waitForFinished(5000))
            instance.kill();
        instance.waitForFinished();
    });
    if (instanceRunning) {
        instance.start(QStringLiteral(VIRALON_PATH), {QStringLiteral("--background")});
        QVERIFY(instance.waitForStarted());
        // waitForStarted() tells that the program runs, not that it listens yet. So the ping is
        // repeated for up to 10 seconds until any answer arrives; only then is the command sure to
        // find an instance.
        QTRY_VERIFY_WITH_TIMEOUT(InstanceChannel::ask(QStringLiteral("ping"), 1s), 10000);
    }
    QProcess command;
    // Both rows start the command in the same way. Whether it does the work itself or hands it to
    // the instance depends on the socket alone.
    const Finished result =
        runViralon(command, {QStringLiteral("--convert-selection"), QStringLiteral("to-latin")});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QStringLiteral("viralon: this desktop lets no program read another "
                                        "program's selection, and gave Viralon no text from the "
                                        "clipboard (Wayland gives it only to the window in front): "
                                        "use the window\n"));
    // The instance is ended here rather than by the guard, because its error output is complete
    // only once it has finished.
    if (instanceRunning) {
        // Where no key can be grabbed, the instance says what to bind instead, naming every
        // action.
        instance.terminate();
        QVERIFY(instance.waitForFinished(5000));
        QVERIFY2(QString::fromUtf8(instance.readAllStandardError())
                     .contains(QStringLiteral("'viralon --convert-selection ACTION' (fix-layout, "
                                              "swap-layout, to-latin or to-cyrillic) instead")),
                 "the instance's warning");
    }
}

namespace {

struct Exchange
{
    // Whole lines as received, without their line breaks and with the status still in front.
    QStringList answers;
    bool closed = false; // the instance closed the connection
};

// Sends `bytes` to the running instance in one write, as a peer of its own might, and reads
// `expected` answers, then whether the instance hangs up.
Exchange exchange(const QByteArray& bytes, qsizetype expected)
{
    Exchange heard;
    const int connected = UnixSocket::connectTo(InstanceChannel::address());
    QLocalSocket socket;
    // On success the socket takes over the descriptor and closes it when it goes out of scope.
    if (connected < 0 || !socket.setSocketDescriptor(connected))
        return heard;
    socket.write(bytes);
    QByteArray read;
    // Counts line breaks rather than reads, since one read may bring several answers or part of
    // one. Each wait lasts up to 5 seconds and ends the loop when nothing more comes.
    while (read.count('\n') < expected && socket.waitForReadyRead(5000))
        read += socket.readAll();
    // The last answer ends in a line break too, which would give an empty part at the end: '0 \\n0
    // \\n' becomes two answers, not three.
    heard.answers = QString::fromUtf8(read).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The state is asked first because waiting for the end of a connection that is already gone
    // reports failure. A connection that stays open costs the full half second.
    heard.closed =
        socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(500);
    return heard;
}

} // namespace

void StartTest::instanceAnswersEachLine_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("closed");

    // 5000 bytes without a line break, more than the 4096 that the instance accepts for one
    // request.
    const QByteArray endless(5000, 'x');
    const QString tooLong = QStringLiteral("1 the request is longer than 4096 bytes");
    // Three requests arriving together must be taken apart at their line breaks. '0 ' is done with
    // an empty message, and the connection stays open for more.
    QTest::newRow("three pings in one write")
        << QByteArray("ping\nping\nping\n") << QStringList{"0 ", "0 ", "0 "} << false;
    QTest::newRow("an unknown scheme")
        << QByteArray("convert to-latin no_such_scheme\n")
        << QStringList{"1 unknown scheme 'no_such_scheme' (see 'viralon-convert --list-schemes')"}
        << false;
    QTest::newRow("a scheme that does not go back")
        << QByteArray("convert to-cyrillic iso_9_1954\n")
        << QStringList{"1 the scheme 'iso_9_1954' does not convert back to Cyrillic"} << false;
    QTest::newRow("a scheme for an action that takes none")
        << QByteArray("convert swap-layout gost_779\n")
        << QStringList{"1 the action 'swap-layout' takes no scheme"} << false;
    // The failed action must not use up the connection or let the ping overtake it: the answers
    // are expected in the order of the requests.
    QTest::newRow("an action, then a ping")
        << QByteArray("convert to-latin iso_9_1954\nping\n")
        << QStringList{"1 this desktop lets no program read another program's selection, and "
                       "gave Viralon no text from the clipboard (Wayland gives it only to the "
                       "window in front): use the window",
                       "0 "}
        << false;
    QTest::newRow("a request not understood, then a ping")
        << QByteArray("what\nping\n")
        << QStringList{"1 the running Viralon does not understand that request", "0 "} << false;
    // No line break ever comes, so the answer has to be given once the bound is passed; then the
    // instance hangs up.
    QTest::newRow("an endless line") << endless << QStringList{tooLong} << true;
    // The end of the line arrives with the rest, but 5000 bytes are still too many: having an end
    // does not make the line acceptable.
    QTest::newRow("a line too long, with its end") << endless + '\n'
                                                   << QStringList{tooLong} << true;
    // The complete line in front is still answered before the connection is given up for what
    // follows it.
    QTest::newRow("a ping, then an endless line")
        << "ping\n" + endless << QStringList{"0 ", tooLong} << true;
}

// Each line gets its answer, in order; a scheme named in a request is checked as the command
// line checks it; a line that never ends costs the instance no more than its bound.
void StartTest::instanceAnswersEachLine()
{
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, answers);
    QFETCH(bool, closed);
    QProcess instance;
    const auto stopInstance = qScopeGuard([&] {
        instance.terminate();
        if (!instance.waitForFinished(5000))
            instance.kill();
        instance.waitForFinished();
    });
    instance.start(QStringLiteral(VIRALON_PATH), {QStringLiteral("--background")});
    QVERIFY(instance.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(InstanceChannel::ask(QStringLiteral("ping"), 1s), 10000);

    // The number of expected answers tells exchange() when to stop reading and start watching for
    // the hang-up.
    const Exchange heard = exchange(sent, answers.size());
    QCOMPARE(heard.answers, answers);
    QCOMPARE(heard.closed, closed);
    // Whatever was sent, the instance must still be running and serve a new request.
    QCOMPARE(InstanceChannel::ask(QStringLiteral("ping"), 1s).value_or(kNoAnswer),
             QStringLiteral("0 "));
}

void StartTest::terminalClasses_data()
{
    // A window's class may come as two words, the instance name and the class name, or as one;
    // both forms have rows.
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<bool>("terminal");

    QTest::newRow("xterm") << "xterm" << true;
    QTest::newRow("XTerm") << "XTerm" << true;
    QTest::newRow("xterm XTerm") << "xterm XTerm" << true;
    QTest::newRow("GNOME Terminal") << "gnome-terminal-server Gnome-terminal" << true;
    // The name is followed by a suffix here, so a comparison with the whole word would miss it,
    // while the rows for Steam and stalonetray show that merely beginning with 'st' is not enough.
    QTest::newRow("st") << "st-256color St" << true;
    QTest::newRow("st as Debian names it") << "stterm-256color St" << true;
    QTest::newRow("kitty") << "kitty" << true;
    QTest::newRow("Konsole") << "konsole konsole" << true;
    QTest::newRow("rxvt-unicode") << "urxvt URxvt" << true;
    QTest::newRow("Firefox") << "Navigator firefox" << false;
    QTest::newRow("Steam, not st") << "steam Steam" << false;
    QTest::newRow("a tray, not st") << "stalonetray stalonetray" << false;
    QTest::newRow("Sublime Text, not st") << "sublime_text Sublime_text" << false;
    QTest::newRow("no class") << "" << false;
    // Splitting at spaces leaves no word to compare, and that must count as no terminal.
    QTest::newRow("spaces only") << "  " << false;
}

void StartTest::terminalClasses()
{
    QFETCH(QString, windowClass);
    QFETCH(bool, terminal);
    QCOMPARE(isTerminalClass(windowClass), terminal);
}

// A terminal emulator holds the master side of its pseudo-terminal; the programs in it hold
// only the other side, and a plain program neither. A program whose helper (a process of the
// same program that it started) holds one has a terminal inside it.
void StartTest::terminalsByWhatTheyHold()
{
    // The plain program: started through pipes, it gets no pseudo-terminal.
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(sleeper.waitForStarted());
    auto ending = qScopeGuard([&] {
        sleeper.kill();
        sleeper.waitForFinished();
    });
    // An optional holding false means that the process was examined and holds none; an empty
    // optional means that nothing could be found out.
    QCOMPARE(holdsTerminalMaster(sleeper.processId()), std::optional<bool>(false));
    const qint64 self = QCoreApplication::applicationPid();
    // Has to come before the helper and the master below, as it sets the starting point: this
    // process holds none of its own yet.
    QCOMPARE(holdsTerminalMaster(self), std::optional<bool>(false));

    // The helper reports through this pipe, so the check does not run before its terminal is open.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    // A fork without an exec is still the same program, which makes it a helper in the sense of
    // the test.
    const pid_t helper = ::fork();
    if (helper == 0) {
        // O_NOCTTY keeps the new terminal from becoming the controlling one. The child then
        // pauses, which holds the master open until it is killed, and would leave through _exit()
        // so that none of the parent's cleanup runs twice.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        (void)!::write(ready[1], master >= 0 ? "y" : "n", 1);
        ::pause();
        ::_exit(0);
    }
    QVERIFY(helper > 0);
    char opened = 0;
    // Blocks until the helper has written its one byte: 'y' with a master open, 'n' if the system
    // gave none.
    QCOMPARE(::read(ready[0], &opened, 1), ssize_t(1));
    ::close(ready[0]);
    ::close(ready[1]);
    QCOMPARE(opened, 'y');
    // Kept in a variable and checked after the kill, because a failing QVERIFY returns at once and
    // would leave the helper paused. An empty optional compares unequal to true.
    const bool throughHelper = holdsTerminalMaster(self) == true;
    ::kill(helper, SIGKILL);
    ::waitpid(helper, nullptr, 0);
    QVERIFY(throughHelper);

    // The helper is dead and reaped by now, so a positive result can come only from the master
    // that this process opens itself.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    auto closing = qScopeGuard([&] { ::close(master); });
    QCOMPARE(holdsTerminalMaster(self), std::optional<bool>(true));

    // No process, or another user's that cannot be looked into, tells nothing.
    QCOMPARE(holdsTerminalMaster(0), std::nullopt);
    // Root may look into process 1, so the expectation holds for ordinary users alone.
    if (::geteuid() != 0)
        QCOMPARE(holdsTerminalMaster(1), std::nullopt);
}

void StartTest::answersRequests_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("later");
    QTest::newRow("answered at once") << "ping" << false;
    QTest::newRow("answered later") << "convert fix-layout" << true;
    QTest::newRow("not ASCII") << "convert to-latin схема" << false;
}

void StartTest::answersRequests()
{
    QFETCH(QString, request);
    QFETCH(bool, later);
    QStringList heard;
    // The handler is given a callback instead of returning a text, which lets an action that takes
    // time answer after the handler has returned.
    InstanceServer server([&](const QString& asked, InstanceServer::Answer answer) {
        heard << asked;
        const QString reply = QStringLiteral("0 done: ") + asked;
        // The callback and the reply are copied into the timer, since the handler's own variables
        // are gone when it fires. askServed() keeps the events running that make it fire.
        if (later)
            QTimer::singleShot(50ms, [answer, reply] { answer(reply); });
        else
            answer(reply);
    });
    // listen() returns the reason for a failure, and an empty text when it succeeded.
    const QString failed = server.listen();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    QCOMPARE(askServed(request).value_or(kNoAnswer), QStringLiteral("0 done: ") + request);
    // The request reached the handler once and unchanged, letters outside ASCII included.
    QCOMPARE(heard, QStringList{request});
}

void StartTest::unansweredRequestTimesOut()
{
    // Takes the request and lets the callback go unused, as an instance that hangs would.
    InstanceServer server([](const QString&, InstanceServer::Answer) {});
    QVERIFY(server.listen().isEmpty());
    const std::optional<QString> answer = askServed(QStringLiteral("show"), 200ms);
    // An instance that was reached but did not answer gives a failed answer line. The empty
    // optional is left for the case that no instance is there, so a caller can tell the two apart.
    QVERIFY(answer);
    QVERIFY2(answer->startsWith(QStringLiteral("1 ")), qPrintable(*answer));
}

void StartTest::secondServerIsRefused()
{
    int firstHeard = 0;
    InstanceServer first([&](const QString&, InstanceServer::Answer answer) {
        ++firstHeard;
        answer(QStringLiteral("0 first"));
    });
    QVERIFY(first.listen().isEmpty());
    // Answers with another text than the first, so that the reply shows which of the two was
    // reached.
    InstanceServer second(
        [](const QString&, InstanceServer::Answer answer) { answer(QStringLiteral("0 second")); });
    const QString refused = second.listen();
    QVERIFY2(refused.contains(QStringLiteral("another Viralon")), qPrintable(refused));

    QCOMPARE(askServed(QStringLiteral("ping")).value_or(kNoAnswer), QStringLiteral("0 first"));
    // Exactly one: the second server's attempt to listen did not reach the first one's handler as
    // a request.
    QCOMPARE(firstHeard, 1);
}

void StartTest::staleSocketIsTakenOver()
{
    const QString path = InstanceChannel::socketPath();
    QVERIFY(leaveStaleSocket(path));
    // The file exists but nobody listens, which must count as no instance at all rather than as a
    // failed one.
    QCOMPARE(InstanceChannel::ask(QStringLiteral("ping"), 1s).value_or(kNoAnswer), kNoAnswer);

    InstanceServer server(
        [](const QString&, InstanceServer::Answer answer) { answer(QStringLiteral("0 here")); });
    // Succeeds although the path is occupied: a socket file without a listener does not block a
    // new instance, unlike the living server in the test above.
    const QString failed = server.listen();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QCOMPARE(askServed(QStringLiteral("ping")).value_or(kNoAnswer), QStringLiteral("0 here"));
}

void StartTest::askWithoutServer()
{
    // The runtime folder is new and empty, so there is not even a socket file to connect to.
    QCOMPARE(InstanceChannel::ask(QStringLiteral("ping"), 1s).value_or(kNoAnswer), kNoAnswer);
}

void StartTest::socketPerDisplay_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("otherDisplay");
    QTest::addColumn<QByteArray>("otherWayland");
    QTest::newRow("two X displays")
        << QByteArray(":0") << QByteArray() << QByteArray(":1") << QByteArray();
    // The Wayland display is the same on both sides, so the difference has to come from the X
    // display.
    QTest::newRow("X display over a Wayland one") << QByteArray(":0") << QByteArray("wayland-0")
                                                  << QByteArray(":1") << QByteArray("wayland-0");
    QTest::newRow("two Wayland displays")
        << QByteArray() << QByteArray("wayland-0") << QByteArray() << QByteArray("wayland-1");
    // The slashes and the '..' must not lead the path out of the private folder.
    QTest::newRow("displays named as paths")
        << QByteArray("/tmp/launch-x/org.xquartz:0") << QByteArray()
        << QByteArray("../../etc/passwd:0") << QByteArray();
}

// Each display has its own instance, and its socket is a file in the private folder whatever
// the display's name holds.
void StartTest::socketPerDisplay()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, otherDisplay);
    QFETCH(QByteArray, otherWayland);
    // Sets both variables before each call, an empty value meaning unset, as the path is derived
    // from the environment at the time of asking. cleanup() undoes the changes.
    const auto pathFor = [](const QByteArray& x, const QByteArray& wayland) {
        x.isEmpty() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", x);
        wayland.isEmpty() ? qunsetenv("WAYLAND_DISPLAY") : qputenv("WAYLAND_DISPLAY", wayland);
        return InstanceChannel::socketPath();
    };
    const QString path = pathFor(display, wayland);
    const QString otherPath = pathFor(otherDisplay, otherWayland);
    QVERIFY2(path != otherPath, qPrintable(path));
    // The parent folder is compared exactly, so a socket in a subfolder would fail as well as one
    // outside.
    for (const QString& socket : {path, otherPath})
        QCOMPARE(QFileInfo(socket).dir().path(), runtime_->path());
}

void StartTest::privateFolderInTemp_data()
{
    QTest::addColumn<QByteArray>("runtime"); // XDG_RUNTIME_DIR; empty: unset
    QTest::addColumn<Folder>("folder");
    // Whether the socket is expected as a file in the program's own folder; otherwise it takes an
    // abstract name.
    QTest::addColumn<bool>("used");

    QTest::newRow("made when missing") << QByteArray() << Folder::Missing << true;
    // A runtime folder that cannot be used leads to the temporary directory, just as an unset one
    // does.
    QTest::newRow("runtime folder that is gone")
        << QByteArray("/nonexistent/run/user/4242") << Folder::Missing << true;
    QTest::newRow("runtime folder not absolute")
        << QByteArray("run/user/4242") << Folder::Missing << true;
    // Named here, made by the test: a folder like /tmp, open to every user.
    QTest::newRow("runtime folder open to all") << QByteArray("shared") << Folder::Missing << true;
    QTest::newRow("open to others") << QByteArray() << Folder::OpenToOthers << false;
    QTest::newRow("another user's") << QByteArray() << Folder::OtherUsers << false;
    QTest::newRow("symbolic link") << QByteArray() << Folder::Link << false;
    QTest::newRow("file in its place") << QByteArray() << Folder::File << false;
}

// Without a runtime folder, the socket goes in a folder of ours in /tmp, which anyone can make
// first: one that is not ours alone is not used, and the socket takes an abstract name instead.
void StartTest::privateFolderInTemp()
{
    QFETCH(QByteArray, runtime);
    QFETCH(Folder, folder);
    QFETCH(bool, used);

    // Made before TMPDIR is changed, so it lies in the real temporary directory and then plays the
    // part of /tmp for this row.
    const QTemporaryDir temp;
    QVERIFY(temp.isValid());
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    if (runtime == "shared") {
        runtime = QFile::encodeName(temp.path() + QStringLiteral("/shared"));
        QVERIFY(::mkdir(runtime.constData(), 0700) == 0);
        // A separate chmod, because the umask takes bits away from the mode given to mkdir. 01777
        // lets everyone write and sets the sticky bit, as /tmp has it.
        QVERIFY(::chmod(runtime.constData(), 01777) == 0);
    }
    // Replaces the runtime folder that init() had set, which would otherwise be used and hide the
    // case under test.
    runtime.isEmpty() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);
    // The name that the program is expected to choose: its own name and the user's number, so
    // users sharing the temporary directory do not collide.
    const QString ours = temp.path() + QStringLiteral("/viralon-%1").arg(::getuid());
    // A relative runtime folder that exists, from where the program happens to run.
    const QString startedIn = QDir::currentPath();
    // Declared after temp, so it runs before the folder is deleted and the process does not stay
    // in a directory that is gone.
    const auto backHome = qScopeGuard([&] { QDir::setCurrent(startedIn); });
    QVERIFY(QDir::setCurrent(temp.path()));
    // The relative folder is really made, so it is passed over for being relative and not for
    // being missing.
    if (!runtime.isEmpty() && !runtime.startsWith('/'))
        QVERIFY(QDir().mkpath(QString::fromUtf8(runtime)));
    const QByteArray oursName = QFile::encodeName(ours);

    switch (folder) {
    case Folder::Missing:
        break;
    case Folder::OpenToOthers:
        QVERIFY(::mkdir(oursName.constData(), 0700) == 0);
        // Set by chmod so that the umask cannot turn it into the private folder that this case
        // must not be.
        QVERIFY(::chmod(oursName.constData(), 0755) == 0);
        break;
    case Folder::OtherUsers:
        // Skipped before anything is made, as giving a folder away needs root's rights.
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        QVERIFY(::mkdir(oursName.constData(), 0700) == 0);
        QVERIFY(::chown(oursName.constData(), 65534, 65534) == 0);
        break;
    case Folder::Link:
        QVERIFY(QDir(temp.path()).mkdir(QStringLiteral("elsewhere")));
        // The target is private and belongs to this user, so the link itself is the one thing left
        // to refuse.
        QVERIFY(::chmod(QFile::encodeName(temp.path() + QStringLiteral("/elsewhere")), 0700) == 0);
        QVERIFY(QFile::link(temp.path() + QStringLiteral("/elsewhere"), ours));
        break;
    // The braces give the QFile a scope, at whose end it is closed; without them later labels
    // would jump past its construction.
    case Folder::File: {
        QFile file(ours);
        QVERIFY(file.open(QIODevice::WriteOnly));
        break;
    }
    }

    // Asked once the scene is set, since the answer depends on what stands at the folder's place.
    const QString path = InstanceChannel::socketPath();
    InstanceServer server(
        [](const QString&, InstanceServer::Answer answer) { answer(QStringLiteral("0 ")); });
    const QString failed = server.listen();
    if (!used) {
        // No file then: a name of the abstract namespace, the same for every start.
        QVERIFY2(path.isEmpty(), qPrintable(path));
        // The abstract name carries the user and the display: for user 1000 on display :97 it is
        // viralon-1000-_97, the colon replaced by an underscore.
        QCOMPARE(InstanceChannel::address().abstractName,
                 QStringLiteral("viralon-%1-_97").arg(::getuid()).toUtf8());
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // Refusing the folder does not cost the user the running instance: both sides arrive at
        // the same abstract name and still meet.
        QCOMPARE(askServed(QStringLiteral("ping")).value_or(kNoAnswer), QStringLiteral("0 "));
        return;
    }
    QCOMPARE(QFileInfo(path).dir().path(), ours);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    struct stat info
    {
    };
    // lstat() describes the entry itself, so a symbolic link would not pass for the folder it
    // points to.
    QVERIFY(::lstat(oursName.constData(), &info) == 0);
    // The mask drops the file type and the special bits and leaves the permissions: the owner
    // alone may enter.
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    QCOMPARE(info.st_uid, ::getuid());
    QCOMPARE(askServed(QStringLiteral("ping")).value_or(kNoAnswer), QStringLiteral("0 "));
}

// Runs with a QCoreApplication, so the tests themselves need no display. The class is declared in
// this source file, so the meta-object code made from it is included at the end.
QTEST_GUILESS_MAIN(StartTest)
#include "StartTest.moc"
