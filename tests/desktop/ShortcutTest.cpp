// The system-wide shortcuts and `viralon --convert-selection` on the programs a user converts
// text in: Qt, GTK and Tk fields and terminals, under a private X server with no window
// manager. xdotool is the user's keyboard and mouse, xclip the other program on the clipboard;
// some tests run a session bus and the accessibility bus of their own.

#include "tests/support/CodePoints.h"
#include "tests/support/Eventually.h"
#include "tests/support/Process.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/XServer.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <unistd.h>

using viralon::testing::BackgroundProcess;
using viralon::testing::eventually;
using viralon::testing::ProcessOptions;
using viralon::testing::ProcessResult;
using viralon::testing::runProcess;
using viralon::testing::showCodePoints;

namespace {

const std::string kProgram = VIRALON_PATH;
const std::string kQtTarget = TEXT_TARGET_PATH;
const std::string kTkTarget = TK_TARGET_PATH;
const std::string kHostileOwner = HOSTILE_OWNER_PATH;
const std::string kEarlierText = "Щука, earlier on the clipboard";

std::string run(const std::vector<std::string>& argv)
{
    return runProcess(argv).out;
}

// Runs the program as a script's $(...) does, with its standard output and error on pipes read
// to their end. Bounded, so that a program that never ends, or whose output outlives it (held
// by a process it left behind), fails its test instead of holding up the whole run.
ProcessResult runViralon(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{kProgram};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOptions bounded;
    bounded.timeLimit = std::chrono::seconds(30);
    bounded.outputAfterExit = std::chrono::seconds(3);
    return runProcess(argv, bounded);
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// Polls `read` until it gives `expected`; a failure shows the last value's code points, since
// Latin and Cyrillic letters that look alike are what goes wrong here.
::testing::AssertionResult becomes(const std::function<std::string()>& read,
                                   const std::string& expected)
{
    std::string last;
    if (eventually([&] { return (last = read()) == expected; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected " << showCodePoints(expected) << "\n  but got " << showCodePoints(last);
}

void key(const std::vector<std::string>& keys)
{
    std::vector<std::string> argv{"xdotool", "key"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    runProcess(argv);
}

// xdotool types a line break as Linefeed, which Qt's fields ignore: a user presses Return.
void type(const std::string& text)
{
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        runProcess({"xdotool", "type", "--delay", "20", text.substr(start, end - start)});
        runProcess({"xdotool", "key", "Return"});
    }
    runProcess({"xdotool", "type", "--delay", "20", text.substr(start)});
}

// A request that meets a selection changing hands may go unanswered (seen with a GTK entry's
// primary selection as its text is replaced), and xclip would wait for ever: each read is
// bounded, and the polling asks again.
std::string readSelection(const std::string& selection, const std::string& target = {})
{
    std::vector<std::string> xclip{"timeout", "2", "xclip", "-o", "-selection", selection};
    if (!target.empty())
        xclip.insert(xclip.end(), {"-t", target});
    return runProcess(xclip).out;
}

std::string clipboard(const std::string& target = {})
{
    return readSelection("clipboard", target);
}

std::string primarySelection()
{
    return readSelection("primary");
}

// --sync waits for as long as the window does not have the focus.
void focus(const std::string& window)
{
    runProcess({"timeout", "5", "xdotool", "windowfocus", "--sync", window});
}

std::string visibleWindow(const std::string& title)
{
    return firstLine(run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}));
}

enum class Toolkit
{
    QtLine,
    QtMultiLine,
    Gtk,
    Tk
};

// A program with one text field, the keyboard focus in it, and what it says of the field.
class TextField
{
public:
    TextField(Toolkit toolkit, const std::filesystem::path& folder, const std::string& title,
              const std::vector<std::string>& options)
        : toolkit_(toolkit), report_(folder / (title + ".report")),
          output_(folder / (title + ".out"))
    {
        const std::string log = (folder / (title + ".log")).string();
        std::vector<std::string> argv;
        switch (toolkit) {
        case Toolkit::QtLine:
        case Toolkit::QtMultiLine:
            argv = {kQtTarget, title, report_.string()};
            if (toolkit == Toolkit::QtMultiLine)
                argv.push_back("--multiline");
            argv.insert(argv.end(), options.begin(), options.end());
            break;
        case Toolkit::Gtk:
            argv = {"sh", "-c",  "exec zenity --entry --title=\"$1\" >\"$2\"",
                    "sh", title, output_.string()};
            break;
        case Toolkit::Tk:
            argv = {"wish", kTkTarget, title, report_.string()};
            break;
        }
        process_ = std::make_unique<BackgroundProcess>(argv, log);
        if (eventually([&] { return !(window_ = visibleWindow(title)).empty(); }))
            focus(window_);
    }

    bool opened() const { return !window_.empty(); }

    // zenity tells its field's text only once its dialog is done.
    std::optional<std::string> text() const
    {
        if (toolkit_ == Toolkit::Gtk)
            return std::nullopt;
        return readFile(report_);
    }

    // A GTK entry offers its selected text as the primary selection, and says it nowhere else.
    std::string selection() const
    {
        return toolkit_ == Toolkit::Gtk ? primarySelection()
                                        : readFile(report_.string() + ".selection");
    }

    // The field's text when the user is done; for zenity, what it prints on OK.
    std::string finalText()
    {
        if (toolkit_ != Toolkit::Gtk)
            return readFile(report_);
        key({"Return"});
        if (!eventually([&] { return !process_->running(); }))
            return "(zenity did not end on Return)";
        std::string printed = readFile(output_);
        if (printed.ends_with('\n'))
            printed.pop_back();
        return printed;
    }

private:
    Toolkit toolkit_;
    std::filesystem::path report_;
    std::filesystem::path output_;
    std::unique_ptr<BackgroundProcess> process_;
    std::string window_;
};

class Shortcuts : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server_ = new XServer;
        if (!server_->display().empty())
            ::setenv("DISPLAY", server_->display().c_str(), 1);
        // Without a session bus GTK would wait for the accessibility bus on every start.
        ::setenv("NO_AT_BRIDGE", "1", 1);
        // Nor may the session's own bus tell of the programs here.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_FALSE(server_->display().empty()) << server_->failure();
        // Neither the machine's settings nor an instance running on it may take part.
        const auto config = folder_.path() / "config";
        std::filesystem::create_directory(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // A socket's path has room for some 100 bytes: the runtime folder's name stays short.
        char runtime[] = "/tmp/viralon-run-XXXXXX";
        ASSERT_NE(::mkdtemp(runtime), nullptr);
        runtime_ = runtime;
        ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    }

    void TearDown() override
    {
        if (viralon_) {
            EXPECT_TRUE(viralon_->running()) << "the background instance has ended" << said();
        }
        field_.reset();
        clipboardOwner_.reset();
        viralon_.reset();
        if (!runtime_.empty())
            std::filesystem::remove_all(runtime_);
    }

    // The program as it runs on a desktop, shortcuts bound, no window shown.
    void startViralon()
    {
        viralon_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{kProgram, "--background"}, logFile().string());
        // It opens its socket once its shortcuts are bound.
        ASSERT_TRUE(eventually([&] { return instanceSocket() || !viralon_->running(); }))
            << "no socket" << said();
        ASSERT_TRUE(viralon_->running()) << said();
    }

    bool instanceSocket() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(runtime_)) {
            if (entry.is_socket())
                return true;
        }
        return false;
    }

    std::filesystem::path logFile() const { return folder_.path() / "viralon.log"; }

    std::string said() const { return "\nviralon said:\n" + readFile(logFile()); }

    // For a failure: the field's text (zenity's only once it is done) and the program's log.
    std::string state() const
    {
        return "\nthe field holds " + showCodePoints(field_->finalText()) + said();
    }

    bool saidLine(const std::string& start) const
    {
        std::istringstream log(readFile(logFile()));
        for (std::string line; std::getline(log, line);) {
            if (line.starts_with(start))
                return true;
        }
        return false;
    }

    void openField(Toolkit toolkit, const std::string& title,
                   const std::vector<std::string>& options = {})
    {
        field_ = std::make_unique<TextField>(toolkit, folder_.path(), title, options);
        ASSERT_TRUE(field_->opened()) << title << " did not show its window";
    }

    // xclip serves `bytes` as `target` until another program takes the clipboard, and then
    // ends.
    void serveClipboard(const std::string& bytes, const std::string& target = "UTF8_STRING")
    {
        const std::string file = folder_.write("served", bytes);
        clipboardOwner_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-t", target,
                                     "-i", file},
            (folder_.path() / "xclip.log").string());
        ASSERT_TRUE(eventually([&] { return clipboard(target) == bytes; }))
            << "xclip did not serve";
    }

    // A clipboard owner of the test's own, hung or greedy (see HostileOwner.cpp).
    void hostileOwner(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv{kHostileOwner};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const auto log = folder_.path() / "owner.log";
        clipboardOwner_ = std::make_unique<BackgroundProcess>(argv, log.string());
        ASSERT_TRUE(eventually([&] { return readFile(log).starts_with("ready\n"); }))
            << "the owner did not start: " << readFile(log);
    }

    // Types `text` into the field and selects all of it with `selectAll`.
    void typeAndSelect(const std::string& text, const std::string& selectAll)
    {
        type(text);
        key({selectAll});
        ASSERT_TRUE(becomes([&] { return field_->selection(); }, text)) << "typing did not land";
    }

    std::function<std::string()> selection()
    {
        return [this] { return field_->selection(); };
    }

    std::function<std::string()> text()
    {
        return [this] { return field_->text().value_or(""); };
    }

    static XServer* server_;
    ScratchFolder folder_{"viralon-shortcuts"};
    std::filesystem::path runtime_;
    std::unique_ptr<BackgroundProcess> viralon_;
    std::unique_ptr<BackgroundProcess> clipboardOwner_;
    std::unique_ptr<TextField> field_;
};

XServer* Shortcuts::server_ = nullptr;

struct TargetCase
{
    const char* name;
    Toolkit toolkit;
    const char* selectAll; // Tk binds Ctrl+A to the line's start
    const char* typed;
    const char* fixed;
};

const TargetCase kTargets[] = {
    {"QtLineEdit", Toolkit::QtLine, "ctrl+a", "ghbdtn vbh", "привет мир"},
    {"QtMultiLineEdit", Toolkit::QtMultiLine, "ctrl+a", "ghbdtn\nvbh", "привет\nмир"},
    {"GtkEntry", Toolkit::Gtk, "ctrl+a", "ghbdtn vbh", "привет мир"},
    {"TkEntry", Toolkit::Tk, "shift+Home", "ghbdtn vbh", "привет мир"},
};

void PrintTo(const TargetCase& target, std::ostream* out)
{
    *out << target.name;
}

class ShortcutTargets : public Shortcuts, public ::testing::WithParamInterface<TargetCase>
{
};

// The result stands where the selection was and is selected in turn, so a second shortcut
// converts it back; each time the clipboard gets back what it held.
TEST_P(ShortcutTargets, convertTheSelectionInPlaceAndLeaveTheResultSelected)
{
    const TargetCase& target = GetParam();
    ASSERT_NO_FATAL_FAILURE(startViralon());
    ASSERT_NO_FATAL_FAILURE(serveClipboard(kEarlierText));
    ASSERT_NO_FATAL_FAILURE(openField(target.toolkit, target.name));
    ASSERT_NO_FATAL_FAILURE(typeAndSelect(target.typed, target.selectAll));

    key({"Pause"});
    ASSERT_TRUE(becomes(selection(), target.fixed)) << "after fix-layout" << state();
    if (const std::optional<std::string> now = field_->text()) {
        EXPECT_TEXT_EQ(target.fixed, *now);
    }
    EXPECT_TRUE(becomes([] { return clipboard(); }, kEarlierText)) << said();

    key({"shift+Pause"});
    ASSERT_TRUE(becomes(selection(), target.typed)) << "after swap-layout" << state();
    EXPECT_TRUE(becomes([] { return clipboard(); }, kEarlierText)) << said();
    EXPECT_TEXT_EQ(target.typed, field_->finalText());
}

// With nothing selected, the word before the caret is what the user means; the words before
// it stay as they are.
TEST_P(ShortcutTargets, convertTheWordBeforeTheCaretWhenNothingIsSelected)
{
    const TargetCase& target = GetParam();
    ASSERT_NO_FATAL_FAILURE(startViralon());
    ASSERT_NO_FATAL_FAILURE(serveClipboard(kEarlierText));
    ASSERT_NO_FATAL_FAILURE(openField(target.toolkit, target.name));
    type("ghbdtn ghbdtn");
    if (target.toolkit != Toolkit::Gtk) {
        ASSERT_TRUE(becomes(text(), "ghbdtn ghbdtn")) << "typing did not land";
    }

    key({"Pause"});
    ASSERT_TRUE(becomes(selection(), "привет")) << state();
    EXPECT_TRUE(becomes([] { return clipboard(); }, kEarlierText)) << said();
    EXPECT_TEXT_EQ("ghbdtn привет", field_->finalText());
}

INSTANTIATE_TEST_SUITE_P(Fields, ShortcutTargets, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// A clipboard holding an image holds it again after an action byte for byte, its metadata
// (a tEXt chunk, which Qt's own encoding would drop) kept; so does a format too big for one
// answer, which goes back in pieces.
struct FormatCase
{
    const char* name;
    const char* target;
    std::function<std::string()> bytes;
};

std::string pngWithMetadata()
{
    QImage image(24, 16, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 10, y * 15, (x + y) * 6, 255 - x * y / 2));
    }
    image.setText("Comment", "made for the clipboard test");
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toStdString();
}

std::string manyBytes()
{
    std::string bytes(3 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 4096) % 253);
    return bytes;
}

const FormatCase kFormats[] = {
    {"PngWithMetadata", "image/png", pngWithMetadata},
    {"ThreeMegabytes", "application/x-viralon-test-big", manyBytes},
};

void PrintTo(const FormatCase& format, std::ostream* out)
{
    *out << format.name;
}

class FormatsComeBack : public Shortcuts, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(FormatsComeBack, byteForByteAfterAnAction)
{
    const FormatCase& format = GetParam();
    const std::string bytes = format.bytes();
    ASSERT_TRUE(bytes.find("made for the clipboard test") != std::string::npos ||
                format.target != std::string("image/png"))
        << "Qt wrote no tEXt chunk";
    ASSERT_NO_FATAL_FAILURE(startViralon());
    ASSERT_NO_FATAL_FAILURE(serveClipboard(bytes, format.target));
    ASSERT_NO_FATAL_FAILURE(openField(Toolkit::QtLine, "formats"));
    ASSERT_NO_FATAL_FAILURE(typeAndSelect("ghbdtn vbh", "ctrl+a"));
    key({"Pause"});
    ASSERT_TRUE(becomes(selection(), "привет мир")) << state();

    std::string back;
    EXPECT_TRUE(eventually([&] { return (back = clipboard(format.target)) == bytes; }))
        << "the clipboard gives " << back.size() << " bytes, not the " << bytes.size() << " it held"
        << said();
    const std::string targets = clipboard("TARGETS");
    EXPECT_NE(targets.find(std::string(format.target) + "\n"), std::string::npos) << targets;
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatsComeBack, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

long residentKilobytes(int pid, const char* field = "VmRSS:")
{
    std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field))
            return std::stol(line.substr(std::strlen(field)));
    }
    return -1;
}

// An owner that answers TARGETS and nothing else costs one bounded wait: the running instance
// answers a second start meanwhile, and the action goes on without the formats, saying so.
TEST_F(Shortcuts, aSilentOwnerCostsOneWaitAndTheInstanceKeepsAnswering)
{
    ASSERT_NO_FATAL_FAILURE(startViralon());
    ASSERT_NO_FATAL_FAILURE(hostileOwner({"silent", "10"}));
    ASSERT_NO_FATAL_FAILURE(openField(Toolkit::QtLine, "silent"));
    ASSERT_NO_FATAL_FAILURE(typeAndSelect("ghbdtn vbh", "ctrl+a"));

    const auto pressed = std::chrono::steady_clock::now();
    key({"Pause"});
    ASSERT_TRUE(eventually(
        [&] { return readFile(folder_.path() / "owner.log").find("asked") != std::string::npos; }));
    const auto asked = std::chrono::steady_clock::now();
    // A second start asks the running one over its socket and ends, rather than run beside it.
    const ProcessResult second = runViralon({"--background"});
    const auto answered = std::chrono::steady_clock::now();
    EXPECT_EQ(second.exitCode, 0) << second.err;
    ASSERT_TRUE(becomes(selection(), "привет мир")) << state();
    const auto converted = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually([&] { return saidLine("viralon: the clipboard is back without 10"); }))
        << said();
    using std::chrono::duration_cast, std::chrono::milliseconds;
    RecordProperty("second_start_ms", duration_cast<milliseconds>(answered - asked).count());
    RecordProperty("action_ms", duration_cast<milliseconds>(converted - pressed).count());
}

// --convert-selection with such an owner ends too, and says what it left out.
TEST_F(Shortcuts, aSilentOwnerHoldsUpTheCommandOnce)
{
    ASSERT_NO_FATAL_FAILURE(hostileOwner({"silent", "10"}));
    ASSERT_NO_FATAL_FAILURE(openField(Toolkit::QtLine, "silent-command"));
    ASSERT_NO_FATAL_FAILURE(typeAndSelect("ghbdtn vbh", "ctrl+a"));
    const auto started = std::chrono::steady_clock::now();
    const ProcessResult result = runViralon({"--convert-selection", "swap-layout"});
    const auto ended = std::chrono::steady_clock::now();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("the clipboard is back without 10"), std::string::npos)
        << result.out << result.err;
    EXPECT_TRUE(becomes(text(), "привет мир"));
    RecordProperty("command_ms",
                   std::chrono::duration_cast<std::chrono::milliseconds>(ended - started).count());
}

// An owner offering 2,000 formats of 200 KB: a copy keeps 64 MB of them, byte for byte, says
// what it left, and lets go of it all once another program takes the clipboard.
TEST_F(Shortcuts, aGreedyOwnerIsCappedAndFreed)
{
    ASSERT_NO_FATAL_FAILURE(startViralon());
    const long before = residentKilobytes(viralon_->pid());
    ASSERT_NO_FATAL_FAILURE(hostileOwner({"greedy", "2000", "200000"}));
    ASSERT_NO_FATAL_FAILURE(openField(Toolkit::QtLine, "greedy"));
    ASSERT_NO_FATAL_FAILURE(typeAndSelect("ghbdtn vbh", "ctrl+a"));
    key({"Pause"});
    ASSERT_TRUE(becomes(selection(), "привет мир")) << state();
    EXPECT_TRUE(eventually([&] { return saidLine("viralon: the clipboard is back without"); }))
        << said();
    std::string expected(200000, '\0');
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<char>((1 * 31 + i) % 251);
    EXPECT_EQ(clipboard("application/x-viralon-test-1"), expected);
    const long serving = residentKilobytes(viralon_->pid());
    const long peak = residentKilobytes(viralon_->pid(), "VmHWM:");

    ASSERT_NO_FATAL_FAILURE(serveClipboard(kEarlierText));
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine and pads every allocation: the resident
    // size says nothing of what the program holds. The plain build measures it.
    return;
#endif
    long after = 0;
    EXPECT_TRUE(eventually([&] {
        return (after = residentKilobytes(viralon_->pid())) < before + 32 * 1024;
    })) << "resident "
        << after << " kB, " << before << " kB before";
    EXPECT_LT(peak, before + 160 * 1024) << "the copy is not capped";
    RecordProperty("rss_before_kb", before);
    RecordProperty("rss_peak_kb", peak);
    RecordProperty("rss_serving_kb", serving);
    RecordProperty("rss_after_kb", after);
}

// The user switched windows while the action ran: nothing is pasted, neither into the field
// nor into the window that has the focus now, and the clipboard is as it was.
TEST_F(Shortcuts, aFocusThatMovesAwayStopsTheAction)
{
    ASSERT_NO_FATAL_FAILURE(startViralon());
    ASSERT_NO_FATAL_FAILURE(serveClipboard(kEarlierText));
    ASSERT_NO_FATAL_FAILURE(openField(Toolkit::QtLine, "stealing", {"--steal-focus-on-copy"}));
    ASSERT_NO_FATAL_FAILURE(typeAndSelect("ghbdtn vbh", "ctrl+a"));

    key({"Pause"});
    ASSERT_TRUE(eventually([&] { return saidLine("viralon: the focus moved away"); })) << said();
    EXPECT_TEXT_EQ("ghbdtn vbh", *field_->text());
    EXPECT_TRUE(becomes([] { return clipboard(); }, kEarlierText)) << said();

    // Nothing was pasted there either: a copy of all it holds gives only what is typed now.
    const std::string other = visibleWindow("stealing-other");
    ASSERT_FALSE(other.empty());
    focus(other);
    type("z");
    key({"ctrl+a", "ctrl+c"});
    EXPECT_TRUE(becomes([] { return clipboard(); }, "z")) << said();
}

// The program answers the copy key only after the action has given up on it and ended: its
// copy, landing late, does not keep the user's clipboard from them.
TEST_F(Shortcuts, aCopyThatLandsAfterTheActionEndedIsUndone)
{
    ASSERT_NO_FATAL_FAILURE(startViralon());
    ASSERT_NO_FATAL_FAILURE(serveClipboard(kEarlierText));
    ASSERT_NO_FATAL_FAILURE(openField(Toolkit::QtLine, "late", {"--late-copy"}));
    ASSERT_NO_FATAL_FAILURE(typeAndSelect("ghbdtn vbh", "ctrl+a"));

    key({"Pause"});
    ASSERT_TRUE(eventually([&] { return saidLine("viralon: the focus moved away"); })) << said();
    ASSERT_TRUE(eventually([&] {
        return std::filesystem::exists(folder_.path() / "late.report.copied");
    })) << "the program never copied";
    EXPECT_TRUE(becomes([] { return clipboard(); }, kEarlierText)) << said();
    EXPECT_TEXT_EQ("ghbdtn vbh", *field_->text());
}

// The user still holds the shortcut's Shift while the action runs. Its keys must not arrive
// shifted (Ctrl+Shift+C copies nothing in a Qt field), and no Shift stays down after it.
TEST_F(Shortcuts, aShiftHeldThroughTheActionNeitherShiftsItsKeysNorSticks)
{
    ASSERT_NO_FATAL_FAILURE(startViralon());
    ASSERT_NO_FATAL_FAILURE(serveClipboard(kEarlierText));
    ASSERT_NO_FATAL_FAILURE(openField(Toolkit::QtLine, "holding"));
    // fix-layout would keep the English word: the result tells Shift+Pause's action.
    ASSERT_NO_FATAL_FAILURE(typeAndSelect("hello ghbdtn", "ctrl+a"));

    run({"xdotool", "keydown", "Shift_L", "key", "Pause"});
    // Held until the action is done, well past the program's wait for the keys to go up.
    const ::testing::AssertionResult converted = becomes(selection(), "руддщ привет");
    run({"xdotool", "keyup", "Shift_L"});
    ASSERT_TRUE(converted) << said();

    key({"End"});
    type("a");
    EXPECT_TRUE(becomes(text(), "руддщ приветa")) << said();
    EXPECT_TRUE(becomes([] { return clipboard(); }, kEarlierText)) << said();
}

// A terminal gets no keys (its Ctrl+C interrupts the program in it): the text the user
// highlighted goes converted to the clipboard, and `cat` reads nothing the user did not type.
TEST_F(Shortcuts, aTerminalGetsNoKeysAndItsSelectionConvertedOnTheClipboard)
{
    ASSERT_NO_FATAL_FAILURE(startViralon());
    ASSERT_NO_FATAL_FAILURE(serveClipboard(kEarlierText));
    const auto pidFile = folder_.path() / "cat.pid";
    const auto input = folder_.path() / "cat.out";
    BackgroundProcess xterm({"xterm", "-title", "terminal", "-geometry", "40x5+0+0", "-fn", "fixed",
                             "-e", "sh", "-c", "echo $$ >\"$1\"; exec cat >\"$2\"", "sh",
                             pidFile.string(), input.string()},
                            (folder_.path() / "xterm.log").string());
    std::string window;
    ASSERT_TRUE(eventually([&] { return !(window = visibleWindow("terminal")).empty(); }));
    ASSERT_TRUE(eventually([&] { return readFile(pidFile).ends_with('\n'); }));
    const pid_t cat = std::stoi(readFile(pidFile));
    focus(window);

    // The terminal echoes the first line at its top; the second stays unfinished, so that a
    // stray BackSpace or Shift+Left would show in what cat reads.
    type("ghbdtn\nxy");
    int width = 0, height = 0;
    const std::string geometry = run({"xdotool", "getwindowgeometry", window});
    const auto at = geometry.find("Geometry: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &width, &height), 2);
    // 40 columns, 5 rows, a border of 2 pixels around them: the middle of the first word.
    const int x = 2 + (width - 4) * 3 / 40, y = 2 + (height - 4) / 10;
    run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click",
         "--repeat", "2", "--delay", "60", "1"});
    ASSERT_TRUE(becomes(primarySelection, "ghbdtn")) << "the double click selected no word";

    key({"Pause"});
    EXPECT_TRUE(becomes([] { return clipboard(); }, "привет")) << said();
    EXPECT_TRUE(eventually([&] {
        return saidLine("viralon: xterm is a terminal: the converted text is on the clipboard");
    })) << said();

    type("z\n");
    EXPECT_TRUE(becomes([&] { return readFile(input); }, "ghbdtn\nxyz\n")) << said();
    EXPECT_EQ(::kill(cat, 0), 0) << "cat has ended: an interrupt reached it";
    EXPECT_TRUE(xterm.running());
}

// An editor may run its terminal panel in a helper process of its own: the editor is a terminal
// too, where a Ctrl+C could reach that panel. Its selection goes converted to the clipboard,
// and the field stays as it was.
TEST_F(Shortcuts, aProgramWithATerminalInsideGetsNoKeys)
{
    ASSERT_NO_FATAL_FAILURE(startViralon());
    ASSERT_NO_FATAL_FAILURE(serveClipboard(kEarlierText));
    ASSERT_NO_FATAL_FAILURE(openField(Toolkit::QtLine, "panel", {"--terminal-in-helper"}));
    ASSERT_NO_FATAL_FAILURE(typeAndSelect("ghbdtn vbh", "ctrl+a"));

    key({"Pause"});
    EXPECT_TRUE(becomes([] { return clipboard(); }, "привет мир")) << said();
    EXPECT_TRUE(eventually([&] {
        return saidLine("viralon: viralon-text-target is a terminal: the converted text is on "
                        "the clipboard");
    })) << said();
    EXPECT_TEXT_EQ("ghbdtn vbh", *field_->text());
}

struct TerminalCase
{
    const char* name;
    const char* windowClass;
    // Runs `script` with its argument in a new terminal window.
    std::vector<std::string> (*command)(const std::string& script, const std::string& argument);
};

// Terminal emulators whose names are on no list of ours: known for what they are, programs
// that hold a pseudo-terminal.
const TerminalCase kUnnamedTerminals[] = {
    {"sakura", "Sakura",
     [](const std::string& script, const std::string& argument) {
         return std::vector<std::string>{"sakura", "-e", "sh " + script + " " + argument};
     }},
    {"pterm", "Pterm",
     [](const std::string& script, const std::string& argument) {
         return std::vector<std::string>{"pterm", "-e", "sh", script, argument};
     }},
};

void PrintTo(const TerminalCase& terminal, std::ostream* out)
{
    *out << terminal.name;
}

class UnnamedTerminals : public Shortcuts, public ::testing::WithParamInterface<TerminalCase>
{
};

// A Ctrl+C would interrupt the program in the terminal, and close the window where that program
// is its shell's last: the shell here notes every interrupt, and none may come.
TEST_P(UnnamedTerminals, getNoKeysAndTheirSelectionConvertedOnTheClipboard)
{
    const TerminalCase& terminal = GetParam();
    ASSERT_NO_FATAL_FAILURE(startViralon());
    ASSERT_NO_FATAL_FAILURE(serveClipboard(kEarlierText));
    const auto interrupts = folder_.path() / "interrupts";
    const std::string script =
        folder_.write("loop.sh", "trap 'echo GOT-INT >>\"$1\"' INT\necho ghbdtn\n"
                                 "while :; do sleep 0.1; done\n");
    BackgroundProcess program(terminal.command(script, interrupts.string()),
                              (folder_.path() / "terminal.log").string());
    std::string window;
    ASSERT_TRUE(eventually([&] {
        window = firstLine(run({"xdotool", "search", "--onlyvisible", "--class",
                                std::string("^") + terminal.windowClass + "$"}));
        return !window.empty();
    })) << terminal.name
        << " showed no window";
    focus(window);

    // The word the shell printed, at the top left, double-clicked once it is there.
    ASSERT_TRUE(eventually([&] {
        run({"xdotool", "mousemove", "--window", window, "8", "8", "click", "--repeat", "2",
             "--delay", "60", "1"});
        return primarySelection() == "ghbdtn";
    })) << "the double click selected no word";

    key({"Pause"});
    EXPECT_TRUE(becomes([] { return clipboard(); }, "привет")) << said();
    EXPECT_TRUE(eventually([&] {
        return saidLine(std::string("viralon: ") + terminal.name +
                        " is a terminal: the converted text is on the clipboard");
    })) << said();
    EXPECT_EQ(readFile(interrupts), "") << "an interrupt reached the terminal's program";
    EXPECT_TRUE(program.running()) << terminal.name << " has ended";
}

INSTANTIATE_TEST_SUITE_P(Terminals, UnnamedTerminals, ::testing::ValuesIn(kUnnamedTerminals),
                         [](const auto& info) { return std::string(info.param.name); });

// A session bus and the accessibility bus on it, as a desktop runs them; GTK programs join.
class WithAccessibilityBus : public Shortcuts
{
protected:
    static void SetUpTestSuite()
    {
        Shortcuts::SetUpTestSuite();
        // Made before any test runs, so in a folder of its own.
        char folder[] = "/tmp/viralon-accessibility-XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            return;
        busFolder_ = folder;
        // Where the buses keep their sockets; each test's own runtime folder comes later.
        ::setenv("XDG_RUNTIME_DIR", folder, 1);
        const auto said = busFolder_ / "session-bus";
        sessionBus_ = new BackgroundProcess(
            {"dbus-daemon", "--session", "--nofork", "--print-address=1"}, said.string());
        // Its address is the line that names a transport; warnings may come before it.
        eventually([&] {
            std::istringstream lines(readFile(said));
            for (std::string line; std::getline(lines, line) && address_.empty();) {
                if (line.starts_with("unix:"))
                    address_ = line;
            }
            return !address_.empty();
        });
        if (address_.empty())
            return;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        launcher_ = new BackgroundProcess({"/usr/libexec/at-spi-bus-launcher"},
                                          (busFolder_ / "launcher.log").string());
        running_ = eventually([] {
            return runProcess({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                               "/org/a11y/bus", "org.a11y.Bus.GetAddress"})
                       .exitCode == 0;
        });
    }

    static void TearDownTestSuite()
    {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        delete launcher_;
        delete sessionBus_;
        launcher_ = nullptr;
        sessionBus_ = nullptr;
        if (!busFolder_.empty())
            std::filesystem::remove_all(busFolder_);
        Shortcuts::TearDownTestSuite();
    }

    void SetUp() override
    {
        Shortcuts::SetUp();
        ASSERT_TRUE(running_) << "no accessibility bus (at-spi2-core) on the session bus at "
                              << address_;
        ::unsetenv("NO_AT_BRIDGE");
    }

    void TearDown() override
    {
        Shortcuts::TearDown();
        ::setenv("NO_AT_BRIDGE", "1", 1);
    }

    static std::filesystem::path busFolder_;
    static BackgroundProcess* sessionBus_;
    static BackgroundProcess* launcher_;
    static std::string address_;
    static bool running_;
};

std::filesystem::path WithAccessibilityBus::busFolder_;
BackgroundProcess* WithAccessibilityBus::sessionBus_ = nullptr;
BackgroundProcess* WithAccessibilityBus::launcher_ = nullptr;
std::string WithAccessibilityBus::address_;
bool WithAccessibilityBus::running_ = false;

// ImageMagick's display takes Ctrl+C for its Copy dialog. It has no text field, the bus knows
// of none, and nothing is selected: it gets no key, and the clipboard stays with its owner.
TEST_F(WithAccessibilityBus, aProgramWithNoTextFieldGetsNoKey)
{
    ASSERT_NO_FATAL_FAILURE(startViralon());
    ASSERT_NO_FATAL_FAILURE(serveClipboard(kEarlierText));
    BackgroundProcess display({"display", "-title", "picture", "-size", "64x64", "xc:red"},
                              (folder_.path() / "display.log").string());
    std::string window;
    ASSERT_TRUE(eventually([&] { return !(window = visibleWindow("picture")).empty(); }));
    focus(window);

    key({"Pause"});
    ASSERT_TRUE(eventually([&] { return saidLine("viralon: "); })) << "the action did not end";
    // Debian names the program display-im6.q16.
    EXPECT_TRUE(saidLine("viralon: no key was sent: display")) << said();
    EXPECT_FALSE(
        eventually([] { return !visibleWindow("Copy").empty(); }, std::chrono::milliseconds(500)))
        << "display opened its Copy dialog";
    EXPECT_TRUE(clipboardOwner_->running()) << "the clipboard changed hands";
    EXPECT_EQ(clipboard(), kEarlierText);
    EXPECT_TRUE(display.running());
}

// A GTK dialog with only a button in focus is on the bus, and says its focus takes no text.
TEST_F(WithAccessibilityBus, aDialogWhoseFocusTakesNoTextGetsNoKey)
{
    ASSERT_NO_FATAL_FAILURE(startViralon());
    ASSERT_NO_FATAL_FAILURE(serveClipboard(kEarlierText));
    BackgroundProcess dialog({"zenity", "--question", "--title=asking", "--text=ghbdtn"},
                             (folder_.path() / "zenity.log").string());
    std::string window;
    ASSERT_TRUE(eventually([&] { return !(window = visibleWindow("asking")).empty(); }));
    focus(window);

    key({"Pause"});
    ASSERT_TRUE(eventually([&] { return saidLine("viralon: "); })) << "the action did not end";
    EXPECT_TRUE(saidLine("viralon: no key was sent: zenity")) << said();
    EXPECT_TRUE(clipboardOwner_->running()) << "the clipboard changed hands";
    EXPECT_TRUE(dialog.running());
}

// A GTK entry tells the bus that it takes text: the word before the caret is converted in place
// as without the bus.
TEST_F(WithAccessibilityBus, aTextFieldTheBusKnowsIsConvertedInPlace)
{
    ASSERT_NO_FATAL_FAILURE(startViralon());
    ASSERT_NO_FATAL_FAILURE(serveClipboard(kEarlierText));
    ASSERT_NO_FATAL_FAILURE(openField(Toolkit::Gtk, "accessible"));
    type("ghbdtn ghbdtn");

    key({"Pause"});
    ASSERT_TRUE(becomes(selection(), "привет")) << state();
    EXPECT_TRUE(becomes([] { return clipboard(); }, kEarlierText)) << said();
    EXPECT_TEXT_EQ("ghbdtn привет", field_->finalText());
}

// Stops the accessibility bus (the launcher's children) while it lives: a bus that hangs.
class StoppedBus
{
public:
    explicit StoppedBus(int launcher)
    {
        std::istringstream children(run({"pgrep", "-P", std::to_string(launcher)}));
        for (int child; children >> child;) {
            if (::kill(child, SIGSTOP) == 0)
                stopped_.push_back(child);
        }
    }
    ~StoppedBus()
    {
        for (const int child : stopped_)
            ::kill(child, SIGCONT);
    }
    bool any() const { return !stopped_.empty(); }

private:
    std::vector<int> stopped_;
};

// A bus that does not answer tells nothing: the action goes on as without one. A Qt field,
// which is on no bus here, has its word before the caret converted.
TEST_F(WithAccessibilityBus, aBusThatHangsTellsNothing)
{
    ASSERT_NO_FATAL_FAILURE(startViralon());
    ASSERT_NO_FATAL_FAILURE(serveClipboard(kEarlierText));
    ASSERT_NO_FATAL_FAILURE(openField(Toolkit::QtLine, "hung"));
    type("ghbdtn ghbdtn");
    ASSERT_TRUE(becomes(text(), "ghbdtn ghbdtn")) << "typing did not land";

    const StoppedBus stopped(launcher_->pid());
    ASSERT_TRUE(stopped.any()) << "the launcher runs no bus";
    key({"Pause"});
    EXPECT_TRUE(becomes(selection(), "привет")) << state();
    EXPECT_TRUE(becomes(text(), "ghbdtn привет")) << said();
    EXPECT_TRUE(becomes([] { return clipboard(); }, kEarlierText)) << said();
}

// A second start while one runs in the background shows the running one's window.
TEST_F(Shortcuts, aSecondStartShowsTheRunningWindow)
{
    ASSERT_NO_FATAL_FAILURE(startViralon());
    EXPECT_TRUE(visibleWindow("ВИРАЛОН_v1.1").empty()) << "the background shows a window";
    const ProcessResult second = runViralon({});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(second.outputClosed) << "its output outlives it";
    EXPECT_TRUE(eventually([] { return !visibleWindow("ВИРАЛОН_v1.1").empty(); })) << said();
    EXPECT_TRUE(viralon_->running());
}

struct CommandCase
{
    const char* name;
    bool instanceRunning;
    const char* typed; // selected in the field before the command
    int exitCode;
    const char* textAfter;
};

const CommandCase kCommands[] = {
    {"throughTheRunningInstance", true, "ghbdtn vbh", 0, "привет мир"},
    {"byItselfWithNoInstance", false, "ghbdtn vbh", 0, "привет мир"},
    {"nothingToConvertThroughTheInstance", true, "", 1, ""},
    {"nothingToConvertByItself", false, "", 1, ""},
};

void PrintTo(const CommandCase& command, std::ostream* out)
{
    *out << command.name;
}

class ConvertSelectionCommand : public Shortcuts, public ::testing::WithParamInterface<CommandCase>
{
};

// Its status says whether it converted; a failure is one line; the clipboard's text outlives
// the command, also when the command itself held it last.
TEST_P(ConvertSelectionCommand, convertsTheFocusedFieldAndSaysHowItWent)
{
    const CommandCase& command = GetParam();
    if (command.instanceRunning) {
        ASSERT_NO_FATAL_FAILURE(startViralon());
    }
    ASSERT_NO_FATAL_FAILURE(serveClipboard(kEarlierText));
    ASSERT_NO_FATAL_FAILURE(openField(Toolkit::QtLine, "command"));
    if (*command.typed != '\0') {
        ASSERT_NO_FATAL_FAILURE(typeAndSelect(command.typed, "ctrl+a"));
    }

    const ProcessResult result = runViralon({"--convert-selection", "swap-layout"});
    EXPECT_EQ(result.exitCode, command.exitCode) << result.err << said();
    EXPECT_TRUE(result.outputClosed) << "its output outlives it, as $(...) in a script sees";
    if (command.exitCode == 0) {
        EXPECT_EQ(result.err, "") << said();
        // The keys that select the result may reach the field after the command has ended.
        EXPECT_TRUE(becomes(text(), command.textAfter));
        EXPECT_TRUE(becomes(selection(), command.textAfter));
    } else {
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_TRUE(result.err.starts_with("viralon: ")) << result.err;
        EXPECT_TEXT_EQ("", *field_->text());
    }
    // The paste took the clipboard from xclip: whoever serves the text now, it is there.
    if (command.exitCode == 0) {
        EXPECT_TRUE(eventually([&] { return !clipboardOwner_->running(); }));
    }
    EXPECT_TRUE(becomes([] { return clipboard(); }, kEarlierText)) << said();
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvertSelectionCommand, ::testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.name); });

struct LatinOnlyCase
{
    const char* name;
    bool instanceRunning;
};

const LatinOnlyCase kLatinOnlyCases[] = {
    {"throughTheRunningInstance", true},
    {"byItselfWithNoInstance", false},
};

void PrintTo(const LatinOnlyCase& latinOnly, std::ostream* out)
{
    *out << latinOnly.name;
}

class LatinOnlyScheme : public Shortcuts, public ::testing::WithParamInterface<LatinOnlyCase>
{
};

// A scheme chosen in the settings that has no way back: to-cyrillic says so, as --scheme does,
// and converts nothing, rather than convert by another table.
TEST_P(LatinOnlyScheme, toCyrillicRefusesItAndChangesNothing)
{
    const std::string refusal =
        "viralon: the scheme 'icao_doc_9303' does not convert back to Cyrillic";
    std::filesystem::create_directory(folder_.path() / "config" / "viralon");
    std::ofstream(folder_.path() / "config" / "viralon" / "viralon.conf")
        << "[transliteration]\nscheme=icao_doc_9303\n";
    if (GetParam().instanceRunning) {
        ASSERT_NO_FATAL_FAILURE(startViralon());
    }
    ASSERT_NO_FATAL_FAILURE(serveClipboard(kEarlierText));
    ASSERT_NO_FATAL_FAILURE(openField(Toolkit::QtLine, "latin only"));
    ASSERT_NO_FATAL_FAILURE(typeAndSelect("Iuliia Shchukina", "ctrl+a"));

    const ProcessResult result = runViralon({"--convert-selection", "to-cyrillic"});
    EXPECT_EQ(result.exitCode, 1) << result.err << said();
    EXPECT_EQ(result.err, refusal + "\n") << said();
    if (GetParam().instanceRunning) {
        key({"ctrl+shift+Pause"});
        EXPECT_TRUE(eventually([&] { return saidLine(refusal); })) << said();
    }
    EXPECT_TEXT_EQ("Iuliia Shchukina", *field_->text());
    EXPECT_TRUE(becomes([] { return clipboard(); }, kEarlierText)) << said();
}

INSTANTIATE_TEST_SUITE_P(Cases, LatinOnlyScheme, ::testing::ValuesIn(kLatinOnlyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings file that says it holds a gigabyte is not read: the command names it, once, and
// converts by the defaults.
TEST_F(Shortcuts, convertSelectionNamesADamagedSettingsFile)
{
    const auto settings = folder_.path() / "config" / "viralon" / "viralon.conf";
    std::filesystem::create_directory(settings.parent_path());
    std::ofstream(settings).put('[');
    std::filesystem::resize_file(settings, std::uintmax_t(1) << 30); // as truncate -s 1G does
    ASSERT_NO_FATAL_FAILURE(serveClipboard(kEarlierText));
    ASSERT_NO_FATAL_FAILURE(openField(Toolkit::QtLine, "damaged settings"));
    ASSERT_NO_FATAL_FAILURE(typeAndSelect("ghbdtn", "ctrl+a"));

    const ProcessResult result = runViralon({"--convert-selection", "swap-layout"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "viralon: the settings file " + settings.string() +
                              " is damaged (it is larger than 1 MB); using the defaults\n");
    EXPECT_TRUE(becomes(text(), "привет"));
}

TEST(ConvertSelectionArguments, anUnknownActionIsAUsageError)
{
    const ProcessResult result = runViralon({"--convert-selection", "nonsense"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.starts_with("viralon: unknown action 'nonsense'")) << result.err;
}

} // namespace
