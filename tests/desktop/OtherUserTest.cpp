// What another user on the same machine can do to viralon: make its folder in /tmp first, or
// listen where its socket would be. Under a private X server, with a second local user the
// test makes (as root; others skip) and that user's programs (viralon-test-stranger).

#include "tests/support/CodePoints.h"
#include "tests/support/Eventually.h"
#include "tests/support/Process.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/XServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <pwd.h>
#include <sys/stat.h>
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
const std::string kStranger = STRANGER_PATH;
const std::string kStrangerName = "viralon-test-other";
const std::string kEarlierText = "Щука, earlier on the clipboard";

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

ProcessResult runViralon(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{kProgram};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOptions bounded;
    bounded.timeLimit = std::chrono::seconds(30);
    bounded.outputAfterExit = std::chrono::seconds(3);
    return runProcess(argv, bounded);
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// What viralon itself said: Qt warns of a runtime folder it finds missing or not the user's.
std::string withoutQtWarnings(const std::string& said)
{
    std::istringstream lines(said);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("QStandardPaths: "))
            kept += line + "\n";
    }
    return kept;
}

std::string clipboard()
{
    return runProcess({"timeout", "2", "xclip", "-o", "-selection", "clipboard"}).out;
}

// The second user, made when missing.
std::optional<passwd> stranger()
{
    if (::getpwnam(kStrangerName.c_str()) == nullptr)
        runProcess({"useradd", "--system", "--no-create-home", kStrangerName});
    const passwd* found = ::getpwnam(kStrangerName.c_str());
    return found ? std::optional(*found) : std::nullopt;
}

enum Taken : unsigned
{
    TemporaryFolder = 1,     // the stranger made /tmp/viralon-<uid>, mode 0755
    RuntimeFolderShared = 2, // XDG_RUNTIME_DIR is a folder open to all, as /tmp
    AbstractName = 4,        // the stranger listens on the abstract name too
};

struct StrangerCase
{
    const char* name;
    unsigned taken;
};

const StrangerCase kCases[] = {
    {"folderInTempTaken", TemporaryFolder},
    {"runtimeFolderShared", RuntimeFolderShared},
    {"bothTaken", TemporaryFolder | RuntimeFolderShared},
    {"abstractNameTakenToo", TemporaryFolder | AbstractName},
};

void PrintTo(const StrangerCase& row, std::ostream* out)
{
    *out << row.name;
}

// A private X server, a Qt field and xclip on the clipboard, folders of the test's own.
class Desktop : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server_ = new XServer;
        if (!server_->display().empty())
            ::setenv("DISPLAY", server_->display().c_str(), 1);
    }

    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_FALSE(server_->display().empty()) << server_->failure();
        const auto config = own_.path() / "config";
        std::filesystem::create_directory(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        char ownTemp[] = "/tmp/viralon-own-XXXXXX";
        ASSERT_NE(::mkdtemp(ownTemp), nullptr);
        ownTemp_ = ownTemp;
        ::setenv("TMPDIR", ownTemp, 1);
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    // The second user takes what `taken` says before we start.
    void takeAsStranger(unsigned taken)
    {
        const std::optional<passwd> other = stranger();
        ASSERT_TRUE(other) << "could not make the user " << kStrangerName;
        other_ = *other;
        // As /tmp is: open to all, each one's files their own. Short, for the socket's path.
        char shared[] = "/tmp/viralon-shared-XXXXXX";
        ASSERT_NE(::mkdtemp(shared), nullptr);
        shared_ = shared;
        ASSERT_EQ(::chmod(shared, 01777), 0);
        ASSERT_EQ(::chown(shared, other_.pw_uid, other_.pw_gid), 0);

        const std::filesystem::path temp = taken & TemporaryFolder ? shared_ : ownTemp_;
        ::setenv("TMPDIR", temp.c_str(), 1);
        if (taken & RuntimeFolderShared)
            ::setenv("XDG_RUNTIME_DIR", shared_.c_str(), 1);

        std::string display = server_->display();
        std::replace(display.begin(), display.end(), ':', '_');
        const std::string socketName = "viralon-" + display + ".socket";
        const std::filesystem::path ours = temp / ("viralon-" + std::to_string(::getuid()));
        if (taken & TemporaryFolder) {
            ASSERT_EQ(asStranger({"mkdir", "-m", "0755", ours.string()}).exitCode, 0);
            ASSERT_NO_FATAL_FAILURE(listenAsStranger((ours / socketName).string()));
        }
        if (taken & RuntimeFolderShared) {
            ASSERT_NO_FATAL_FAILURE(listenAsStranger((shared_ / socketName).string()));
        }
        if (taken & AbstractName) {
            ASSERT_NO_FATAL_FAILURE(
                listenAsStranger("@viralon-" + std::to_string(::getuid()) + "-" + display));
        }
    }

    void TearDown() override
    {
        for (const auto& [name, value] :
             {std::pair{"TMPDIR", savedTemp_}, std::pair{"XDG_RUNTIME_DIR", savedRuntime_}}) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
        listeners_.clear();
        viralon_.reset();
        field_.reset();
        clipboardOwner_.reset();
        std::error_code ignored;
        for (const auto& folder : {shared_, ownTemp_}) {
            if (!folder.empty())
                std::filesystem::remove_all(folder, ignored);
        }
    }

    ProcessResult asStranger(const std::vector<std::string>& argv)
    {
        ProcessOptions options;
        options.runAsUser = other_.pw_uid;
        options.timeLimit = std::chrono::seconds(10);
        return runProcess(argv, options);
    }

    // The stranger listens at `address` as if it were viralon, and logs what it is sent.
    void listenAsStranger(const std::string& address)
    {
        const auto log = shared_ / ("heard-" + std::to_string(listeners_.size()));
        listeners_.push_back(std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"setpriv", "--reuid=" + std::to_string(other_.pw_uid),
                                     "--regid=" + std::to_string(other_.pw_gid), "--clear-groups",
                                     kStranger, "listen", address, log.string()},
            (own_.path() / "stranger.err").string()));
        logs_.push_back(log);
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(log); }))
            << "the stranger does not listen at " << address << ": "
            << readFile(own_.path() / "stranger.err");
    }

    // What the stranger's listeners were sent; empty when nothing reached them.
    std::string strangerHeard() const
    {
        std::string heard;
        for (const auto& log : logs_)
            heard += readFile(log);
        return heard;
    }

    void openField()
    {
        report_ = own_.path() / "field.report";
        field_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{kQtTarget, "stranger-field", report_.string()},
            (own_.path() / "field.log").string());
        std::string window;
        ASSERT_TRUE(eventually([&] {
            window =
                runProcess({"xdotool", "search", "--onlyvisible", "--name", "^stranger-field$"})
                    .out;
            return !window.empty();
        }));
        window = window.substr(0, window.find('\n'));
        runProcess({"timeout", "5", "xdotool", "windowfocus", "--sync", window});
    }

    void typeAndSelect(const std::string& text)
    {
        runProcess({"xdotool", "type", "--delay", "20", text});
        runProcess({"xdotool", "key", "ctrl+a"});
        ASSERT_TRUE(fieldBecomes(text));
    }

    void serveClipboard()
    {
        const std::string file = own_.write("served", kEarlierText);
        clipboardOwner_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-i", file},
            (own_.path() / "xclip.log").string());
        ASSERT_TRUE(eventually([] { return clipboard() == kEarlierText; }));
    }

    ::testing::AssertionResult fieldBecomes(const std::string& expected) const
    {
        std::string last;
        if (eventually([&] { return (last = readFile(report_)) == expected; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the field holds " << showCodePoints(last);
    }

    // Where our instance listens: an abstract name where the folder in /tmp is taken.
    std::string ourAddress(unsigned taken) const
    {
        std::string display = server_->display();
        std::replace(display.begin(), display.end(), ':', '_');
        const std::string uid = std::to_string(::getuid());
        if (taken & TemporaryFolder)
            return "@viralon-" + uid + "-" + display;
        return (ownTemp_ / ("viralon-" + uid) / ("viralon-" + display + ".socket")).string();
    }

    // Whether a socket listens at the address, as the kernel lists them.
    static bool listening(const std::string& address)
    {
        std::istringstream sockets(readFile("/proc/net/unix"));
        for (std::string line; std::getline(sockets, line);) {
            if (line.ends_with(" " + address))
                return true;
        }
        return false;
    }

    std::string said() const { return "\nviralon said:\n" + readFile(own_.path() / "viralon.log"); }

    static std::optional<std::string> saved(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }

    static XServer* server_;
    std::optional<std::string> savedTemp_ = saved("TMPDIR");
    std::optional<std::string> savedRuntime_ = saved("XDG_RUNTIME_DIR");
    passwd other_{};
    ScratchFolder own_{"viralon-other-user"};
    std::filesystem::path shared_;
    std::filesystem::path ownTemp_;
    std::filesystem::path report_;
    std::vector<std::unique_ptr<BackgroundProcess>> listeners_;
    std::vector<std::filesystem::path> logs_;
    std::unique_ptr<BackgroundProcess> field_;
    std::unique_ptr<BackgroundProcess> clipboardOwner_;
    std::unique_ptr<BackgroundProcess> viralon_;
};

XServer* Desktop::server_ = nullptr;

class OtherUser : public Desktop, public ::testing::WithParamInterface<StrangerCase>
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can make a second user and run programs as that user";
        ASSERT_NO_FATAL_FAILURE(Desktop::SetUp());
        ASSERT_NO_FATAL_FAILURE(takeAsStranger(GetParam().taken));
    }

    std::string ourAddress() const { return Desktop::ourAddress(GetParam().taken); }
};

// Wherever the stranger stands, the command converts and hands the clipboard over, the
// background instance starts and answers our own starts, and the stranger hears nothing. Where
// the stranger holds even the abstract name, the instance says once that later starts cannot
// reach it, and the command converts by itself.
TEST_P(OtherUser, reachesNothingAndTakesNothing)
{
    const bool nameTaken = GetParam().taken & AbstractName;
    ASSERT_NO_FATAL_FAILURE(serveClipboard());
    ASSERT_NO_FATAL_FAILURE(openField());
    ASSERT_NO_FATAL_FAILURE(typeAndSelect("ghbdtn vbh"));

    const ProcessResult alone = runViralon({"--convert-selection", "swap-layout"});
    EXPECT_EQ(alone.exitCode, 0) << alone.err;
    EXPECT_EQ(withoutQtWarnings(alone.err), "");
    EXPECT_TRUE(fieldBecomes("привет мир"));
    EXPECT_TRUE(eventually([] { return clipboard() == kEarlierText; }))
        << "the clipboard holds " << showCodePoints(clipboard());

    viralon_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{kProgram, "--background"}, (own_.path() / "viralon.log").string());
    const std::string refusal = "viralon: another user holds the name of the program's socket";
    if (nameTaken) {
        ASSERT_TRUE(eventually([&] { return said().find(refusal) != std::string::npos; }))
            << said();
    } else {
        ASSERT_TRUE(eventually([&] { return listening(ourAddress()); }))
            << "nothing listens at " << ourAddress() << said();
        // A second start finds the first and ends at once: the first answered its ping.
        const ProcessResult second = runViralon({"--background"});
        EXPECT_EQ(second.exitCode, 0) << second.err << said();
        EXPECT_TRUE(second.outputClosed) << "the second start did not end";
    }

    runProcess({"xdotool", "key", "ctrl+a"});
    const ProcessResult through = runViralon({"--convert-selection", "swap-layout"});
    EXPECT_EQ(through.exitCode, 0) << through.err << said();
    EXPECT_TRUE(fieldBecomes("ghbdtn vbh"));
    EXPECT_TRUE(eventually([] { return clipboard() == kEarlierText; }))
        << "the clipboard holds " << showCodePoints(clipboard());

    // Nor does the stranger reach our instance.
    if (!nameTaken) {
        const ProcessResult asked = asStranger({kStranger, "ask", ourAddress(), "show"});
        EXPECT_EQ(asked.out, "") << ourAddress();
    }
    EXPECT_EQ(strangerHeard(), "");
    EXPECT_TRUE(viralon_->running()) << said();
    EXPECT_EQ(occurrences(said(), refusal), nameTaken ? 1 : 0) << said();
}

INSTANTIATE_TEST_SUITE_P(Cases, OtherUser, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where no folder can be made to hand the clipboard over, the command says so and fails before
// it touches anything: the field and the clipboard stay as they were.
TEST_F(Desktop, noPlaceToHandTheClipboardOverLeavesEverythingAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(serveClipboard());
    ASSERT_NO_FATAL_FAILURE(openField());
    ASSERT_NO_FATAL_FAILURE(typeAndSelect("ghbdtn vbh"));
    // A temporary folder that is a file: no folder can be made in it, even by root.
    const std::string notAFolder = own_.write("not-a-folder", "");
    ::setenv("TMPDIR", notAFolder.c_str(), 1);

    const ProcessResult result = runViralon({"--convert-selection", "swap-layout"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(withoutQtWarnings(result.err),
              "viralon: no private folder to hand the clipboard over in " + notAFolder +
                  ": nothing was converted\n");
    EXPECT_EQ(readFile(report_), "ghbdtn vbh");
    EXPECT_EQ(clipboard(), kEarlierText);
    EXPECT_TRUE(clipboardOwner_->running()) << "xclip lost the clipboard";
}

} // namespace
