// The real program under a real X server, seen and driven from outside as a user's desktop
// would: xprop and xwininfo read what X knows of the window, xdotool clicks and types, xclip
// is the other program on the clipboard.

#include "CodePoints.h"
#include "Process.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using viralon::testing::BackgroundProcess;
using viralon::testing::ProcessOptions;
using viralon::testing::ProcessResult;
using viralon::testing::runProcess;

namespace {

const std::string kProgram = VIRALON_PATH;

// Screen points of the buttons' centres: the window at 146, 222, the bar 47 pixels down, the
// buttons where the window definition puts them.
struct Point
{
    int x, y;
};
constexpr Point kToLatin{146 + 1 + 22 + 61, 222 + 47 + 1 + 14 + 12};
constexpr Point kClear{146 + 168 + 61, 222 + 47 + 40 + 12};
constexpr Point kPaste{146 + 292 + 60, 222 + 47 + 40 + 12};
constexpr Point kCopyAll{146 + 291 + 61, 222 + 47 + 16 + 12};

std::string run(const std::vector<std::string>& argv)
{
    return runProcess(argv).out;
}

// Polls until `check` holds or some seconds have passed: the clipboard and the window arrive
// when they arrive, not after a fixed sleep.
template <typename Check> bool eventually(Check check)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (check())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return check();
}

class X11Window : public ::testing::Test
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
        const auto dir = std::filesystem::temp_directory_path() / "viralon-x11-test";
        std::filesystem::create_directories(dir);
        program_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{kProgram}, (dir / "viralon.log").string(), dir.string());
        ASSERT_TRUE(eventually([&] {
            window_ = run({"xdotool", "search", "--name", "^ВИРАЛОН_v1.1$"});
            return !window_.empty();
        })) << "the window did not appear";
        window_ = window_.substr(0, window_.find('\n'));
        // Without a window manager nobody gives the window the focus: take it as a user's
        // first click would.
        run({"xdotool", "windowfocus", "--sync", window_});
    }

    void TearDown() override { program_.reset(); }

    void click(Point at)
    {
        run({"xdotool", "mousemove", "--sync", std::to_string(at.x), std::to_string(at.y), "click",
             "1"});
    }

    static void setClipboard(const std::string& text)
    {
        // xclip stays behind to serve the selection; let it hold no pipe of ours.
        runProcess({"sh", "-c", "printf '%s' \"$1\" | xclip -selection clipboard >/dev/null 2>&1",
                    "sh", text});
    }

    static std::string clipboard()
    {
        return runProcess({"xclip", "-o", "-selection", "clipboard"}).out;
    }

    static bool clipboardBecomes(const std::string& expected)
    {
        return eventually([&] { return clipboard() == expected; });
    }

    static XServer* server_;
    std::unique_ptr<BackgroundProcess> program_;
    std::string window_;
};

XServer* X11Window::server_ = nullptr;

// xprop shows non-ASCII bytes of a STRING property as octal escapes.
std::string octalEscaped(const std::string& text)
{
    std::string out;
    for (const unsigned char c : text) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\%03o", c);
        out += buffer;
    }
    return out;
}

TEST_F(X11Window, captionAndTitleAsTheDesktopSeesThem)
{
    const std::string names = run({"xprop", "-id", window_, "_NET_WM_NAME", "WM_NAME", "WM_CLASS"});
    EXPECT_NE(names.find("_NET_WM_NAME(UTF8_STRING) = \"ВИРАЛОН_v1.1\"\n"), std::string::npos)
        << names;
    EXPECT_NE(names.find("WM_NAME(COMPOUND_TEXT) = \"ВИРАЛОН_v1.1\"\n"), std::string::npos)
        << names;
    // The application's title, which the error boxes take as their caption, is its class.
    EXPECT_NE(names.find("WM_CLASS(STRING) = \"viralon\", \"" + octalEscaped("ВИРАЛОН") + "\""),
              std::string::npos)
        << names;
}

TEST_F(X11Window, placeAndSizeAsXHasThem)
{
    const std::string info = run({"xwininfo", "-id", window_});
    for (const char* line : {"Absolute upper-left X:  146\n", "Absolute upper-left Y:  222\n",
                             "Width: 712\n", "Height: 123\n"})
        EXPECT_NE(info.find(line), std::string::npos) << line << info;
}

TEST_F(X11Window, fixedBorderWithMinimiseButNoMaximise)
{
    const std::string hints = run({"xprop", "-id", window_, "WM_NORMAL_HINTS", "_MOTIF_WM_HINTS"});
    EXPECT_NE(hints.find("program specified minimum size: 712 by 123"), std::string::npos) << hints;
    EXPECT_NE(hints.find("program specified maximum size: 712 by 123"), std::string::npos) << hints;
    unsigned flags = 0, functions = 0, decorations = 0;
    const auto at = hints.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = ");
    ASSERT_NE(at, std::string::npos) << hints;
    ASSERT_EQ(std::sscanf(hints.c_str() + at + 35, "%x, %x, %x", &flags, &functions, &decorations),
              3);
    constexpr unsigned kMinimise = 0x08, kMaximise = 0x10;       // functions
    constexpr unsigned kMinimiseBox = 0x20, kMaximiseBox = 0x40; // decorations
    EXPECT_TRUE(functions & kMinimise);
    EXPECT_FALSE(functions & kMaximise);
    EXPECT_TRUE(decorations & kMinimiseBox);
    EXPECT_FALSE(decorations & kMaximiseBox);
}

// Another program puts text on the clipboard; paste, convert and copy all give it back
// converted, to another program.
TEST_F(X11Window, clipboardRoundTripWithAnotherProgram)
{
    setClipboard("Привет, мир!");
    ASSERT_TRUE(clipboardBecomes("Привет, мир!"));
    click(kPaste);
    click(kToLatin);
    click(kCopyAll);
    EXPECT_TRUE(clipboardBecomes("Privet, mir!")) << "clipboard: " << clipboard();
}

// A click on a button leaves the keyboard focus in the field: what is typed next lands there.
TEST_F(X11Window, buttonsLeaveTheFocusInTheField)
{
    click(kClear);
    run({"xdotool", "type", "--delay", "30", "abc"});
    click(kCopyAll);
    EXPECT_TRUE(clipboardBecomes("abc")) << "clipboard: " << clipboard();
}

TEST(NoDisplay, oneClearLineAndStatusOne)
{
    for (const auto& display :
         {std::optional<std::string>(), std::optional<std::string>(":59999")}) {
        ProcessOptions options;
        options.environment = {{"DISPLAY", display},
                               {"WAYLAND_DISPLAY", std::nullopt},
                               {"QT_QPA_PLATFORM", std::nullopt}};
        const ProcessResult result = runProcess({kProgram}, options);
        EXPECT_EQ(result.exitCode, 1) << "signal " << result.signal;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_TRUE(result.err.starts_with("viralon: ")) << result.err;
    }
}

} // namespace
