// The real program under a real X server, seen and driven from outside as a user's desktop
// would: xprop and xwininfo read what X knows of the window, xdotool clicks and types, xclip
// is the other program on the clipboard.

#include "tests/support/CodePoints.h"
#include "tests/support/Eventually.h"
#include "tests/support/Pixels.h"
#include "tests/support/Process.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/BitmapFiles.h"
#include "tests/window/XServer.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

using viralon::testing::BackgroundProcess;
using viralon::testing::eventually;
using viralon::testing::noPixelNear;
using viralon::testing::ProcessOptions;
using viralon::testing::ProcessResult;
using viralon::testing::runProcess;
using namespace std::string_literals;

namespace {

const std::string kProgram = VIRALON_PATH;
const std::string kRecorder = CLICK_RECORDER_PATH;
const std::string kSilentOwner = SILENT_OWNER_PATH;
const std::string kScreenshot = SCREENSHOT_PATH;
const QColor kPictureCorner(20, 120, 220);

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

    void SetUp() override { ASSERT_FALSE(server_->display().empty()) << server_->failure(); }

    // Starts the program in a folder of its own, with a background picture unless told
    // otherwise, and with the click recorder behind it if asked.
    void startProgram(bool withPicture = true, bool withRecorder = false)
    {
        // Named after this run too: another checkout's tests may run the same test at once.
        scratch_.emplace("viralon-x11");
        dir_ = scratch_->path();
        if (withPicture)
            writePicture();
        if (withRecorder) {
            recorder_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{kRecorder},
                                                            (dir_ / "clicks.log").string());
            ASSERT_TRUE(eventually([&] {
                return !run({"xdotool", "search", "--name", "^click-recorder$"}).empty();
            }));
        }
        program_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{kProgram}, (dir_ / "viralon.log").string(), dir_.string());
        ASSERT_TRUE(eventually([&] {
            window_ = run({"xdotool", "search", "--name", "^ВИРАЛОН_v1.1$"});
            return !window_.empty();
        })) << "the window did not appear";
        window_ = window_.substr(0, window_.find('\n'));
        // Without a window manager nobody gives the window the focus: take it as a user's
        // first click would.
        run({"xdotool", "windowfocus", "--sync", window_});
    }

    // 712 x 47 in a light colour, with a block of another in its top-left corner.
    void writePicture()
    {
        const QByteArray file = bitmapFile(712, 47, [](int x, int y) {
            return x < 30 && y < 20 ? kPictureCorner : QColor(250, 240, 200);
        });
        std::ofstream((dir_ / "Prezent.bmp").string(), std::ios::binary)
            .write(file.constData(), file.size());
    }

    void TearDown() override
    {
        program_.reset();
        recorder_.reset();
    }

    // The move and the click travel one connection, so the X server takes them in order.
    void click(Point at)
    {
        run({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"});
    }

    static void setClipboard(const std::string& text)
    {
        // xclip stays behind to serve the selection; let it hold no pipe of ours.
        runProcess({"sh", "-c", "printf '%s' \"$1\" | xclip -selection clipboard >/dev/null 2>&1",
                    "sh", text});
    }

    // The clipboard's text as xclip reads it, or the clipboard as `target`.
    static std::string clipboard(const std::string& target = {})
    {
        std::vector<std::string> xclip{"xclip", "-o", "-selection", "clipboard"};
        if (!target.empty())
            xclip.insert(xclip.end(), {"-t", target});
        return runProcess(xclip).out;
    }

    // xclip serves `bytes` as `target` until another program takes the clipboard, and then
    // ends.
    std::unique_ptr<BackgroundProcess> serveClipboard(const std::string& bytes,
                                                      const std::string& target)
    {
        const std::string file = (dir_ / "served").string();
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::ssize(bytes));
        auto xclip = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-t", target,
                                     "-i", file},
            (dir_ / "xclip.log").string());
        EXPECT_TRUE(eventually([&] { return clipboard(target) == bytes; }))
            << "xclip did not serve";
        return xclip;
    }

    QImage screen()
    {
        const std::string file = (dir_ / "screen.png").string();
        runProcess({kScreenshot, file});
        return QImage(QString::fromStdString(file));
    }

    // The window's pixels, as far as the X server shows them.
    static QImage windowArea(const QImage& screen) { return screen.copy(146, 222, 712, 123); }

    std::filesystem::path ownerLog() const { return dir_ / "silent-owner.log"; }

    // How many lines of the silent owner's log are `line`.
    int ownerSaid(const std::string& line) const
    {
        std::ifstream log(ownerLog());
        int count = 0;
        for (std::string said; std::getline(log, said);)
            count += said == line;
        return count;
    }

    // A program that takes the clipboard and never answers a request for it.
    std::unique_ptr<BackgroundProcess> startSilentOwner()
    {
        auto owner = std::make_unique<BackgroundProcess>(std::vector<std::string>{kSilentOwner},
                                                         ownerLog().string());
        EXPECT_TRUE(eventually([&] { return ownerSaid("ready") == 1; })) << "it did not start";
        return owner;
    }

    // Paste and copy all; once the window has taken the clipboard from `owner`, what it holds.
    std::string pastedAndCopied(BackgroundProcess& owner)
    {
        click(kPaste);
        click(kCopyAll);
        EXPECT_TRUE(eventually([&] { return !owner.running(); })) << "copy all did not happen";
        return clipboard();
    }

    static bool clipboardBecomes(const std::string& expected)
    {
        return eventually([&] { return clipboard() == expected; });
    }

    // Another program puts `text` on the clipboard; paste, convert to Latin and copy all.
    void expectTransliteratedThroughTheClipboard(const std::string& text, const std::string& latin)
    {
        setClipboard(text);
        ASSERT_TRUE(clipboardBecomes(text));
        click(kPaste);
        click(kToLatin);
        click(kCopyAll);
        EXPECT_TRUE(clipboardBecomes(latin)) << "clipboard: " << clipboard();
    }

    static XServer* server_;
    std::optional<ScratchFolder> scratch_; // outlives the programs below, which run in it
    std::filesystem::path dir_;
    std::unique_ptr<BackgroundProcess> recorder_;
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

// Byte strings compared with a short message: the texts run to megabytes.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    const auto differ = std::ranges::mismatch(actual, expected).in1 - actual.begin();
    return ::testing::AssertionFailure()
           << actual.size() << " bytes where " << expected.size() << " were expected, first "
           << "difference at byte " << differ << ": \"" << actual.substr(differ, 16) << "\" for \""
           << expected.substr(differ, 16) << "\"";
}

std::string repeatedTo(std::size_t size, const std::string& piece)
{
    std::string text;
    while (text.size() < size)
        text += piece;
    return text;
}

TEST_F(X11Window, captionAndTitleAsTheDesktopSeesThem)
{
    startProgram();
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
    startProgram();
    const std::string info = run({"xwininfo", "-id", window_});
    for (const char* line : {"Absolute upper-left X:  146\n", "Absolute upper-left Y:  222\n",
                             "Width: 712\n", "Height: 123\n"})
        EXPECT_NE(info.find(line), std::string::npos) << line << info;
}

TEST_F(X11Window, fixedBorderWithMinimiseButNoMaximise)
{
    startProgram();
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
    startProgram();
    expectTransliteratedThroughTheClipboard("Привет, мир!", "Privet, mir!");
}

// A text another program serves comes into the field as it was served, and goes back out so:
// the bytes of a paste and copy all are those served (Latin-1 comes back as UTF-8).
TEST_F(X11Window, pasteKeepsEveryCharacterTheOwnerServed)
{
    struct Served
    {
        const char* what;
        std::string target;
        std::string bytes;
        std::optional<std::string> copied; // when not the bytes served
    };
    const Served cases[] = {
        {"a leading byte-order mark", "UTF8_STRING", "\xEF\xBB\xBFПривет", {}},
        {"a trailing NUL", "UTF8_STRING", "abc\0"s, {}},
        {"a NUL in the middle", "UTF8_STRING", "Щу\0ка"s, {}},
        {"Cyrillic and a line break", "UTF8_STRING", "Съешь же\nещё", {}},
        // Over xclip's largest single reply: it is served in increments (INCR).
        {"over a megabyte", "UTF8_STRING", repeatedTo(1'500'000, "Ёжик в тумане. "), {}},
        {"Latin-1 only", "STRING", "Caf\xE9 na\xEFve", "Café naïve"},
    };
    startProgram();
    for (const Served& served : cases) {
        SCOPED_TRACE(served.what);
        const auto owner = serveClipboard(served.bytes, served.target);
        EXPECT_TRUE(sameBytes(pastedAndCopied(*owner), served.copied.value_or(served.bytes)));
    }
}

// Where the clipboard holds no text, an image or nothing at all, a paste leaves the field.
TEST_F(X11Window, pasteWithoutTextLeavesTheField)
{
    startProgram();
    expectTransliteratedThroughTheClipboard("Щука", "SH`uka");
    const auto image = serveClipboard(bitmapFile(4, 4, Qt::red).toStdString(), "image/bmp");
    EXPECT_EQ(pastedAndCopied(*image), "SH`uka");

    startSilentOwner().reset(); // an owner that has gone leaves the clipboard without one
    click(kPaste);
    click(kCopyAll);
    EXPECT_TRUE(clipboardBecomes("SH`uka")) << "clipboard: " << clipboard();
}

// An owner that never answers costs a paste one wait, of one request: the window repaints
// meanwhile, then takes the clicks made meanwhile, and its text stays.
TEST_F(X11Window, anOwnerThatNeverAnswersCostsOneWait)
{
    using std::chrono::steady_clock;
    startProgram();
    expectTransliteratedThroughTheClipboard("Щука", "SH`uka");
    const auto owner = startSilentOwner();
    click(kPaste);
    ASSERT_TRUE(eventually([&] { return ownerSaid("asked") > 0; })) << "no request came";
    const auto asked = steady_clock::now();

    // Hidden and shown again, the window must draw itself anew; its picture comes back well
    // within the paste's wait of 5 s.
    run({"xdotool", "windowunmap", "--sync", window_, "windowmap", "--sync", window_});
    EXPECT_TRUE(
        eventually([&] { return windowArea(screen()).pixelColor(3, 3) == kPictureCorner; }));
    EXPECT_LT(steady_clock::now() - asked, std::chrono::seconds(4)) << "no repaint while waiting";

    click(kCopyAll);
    ASSERT_TRUE(eventually([&] { return ownerSaid("lost") > 0; }, std::chrono::seconds(30)))
        << "the window did not come back";
    const std::chrono::duration<double> waited = steady_clock::now() - asked;
    EXPECT_LT(waited.count(), 9) << "more than one wait: " << waited.count() << " s";
    EXPECT_EQ(ownerSaid("asked"), 1);
    EXPECT_EQ(clipboard(), "SH`uka");
}

constexpr Point kField{146 + 300, 222 + 20};

// Quick pastes join into one, and what comes after them (keys, another command) comes after
// the paste, in the order it was made.
TEST_F(X11Window, quickPastesAreOneAndWhatFollowsComesAfter)
{
    startProgram();
    const auto owner = serveClipboard("Щука", "UTF8_STRING");
    click(kClear);
    run({"xdotool", "mousemove", std::to_string(kPaste.x), std::to_string(kPaste.y), "click",
         "--repeat", "5", "--delay", "1", "1", "type", "--delay", "30", "ab"});
    click(kToLatin);
    click(kCopyAll);
    EXPECT_TRUE(clipboardBecomes("SH`ukaab")) << "clipboard: " << clipboard();
}

// A long text is drawn from what can be seen: a click in the field still lands on the
// character under the pointer (near the end, which the view shows after a paste), and keys
// type there.
TEST_F(X11Window, aClickInALongTextLandsWhereThePointerIs)
{
    startProgram();
    const std::string text = repeatedTo(600'000, "Ёжик в тумане. ");
    const auto owner = serveClipboard(text, "UTF8_STRING");
    click(kPaste);
    click(kField);
    run({"xdotool", "type", "--delay", "30", "Z"});
    click(kCopyAll);
    ASSERT_TRUE(eventually([&] { return !owner->running(); })) << "copy all did not happen";
    const std::string copied = clipboard();
    ASSERT_EQ(copied.size(), text.size() + 1);
    const auto at = copied.find('Z');
    // The field shows some 70 characters (at most 140 bytes) before the text's end; its middle
    // is half of that back.
    EXPECT_GT(at, text.size() - 140);
    EXPECT_LT(at, text.size() - 20);
    EXPECT_TRUE(sameBytes(copied.substr(0, at) + copied.substr(at + 1), text));
}

// A click on a button leaves the keyboard focus in the field: what is typed next lands there.
TEST_F(X11Window, buttonsLeaveTheFocusInTheField)
{
    startProgram();
    click(kClear);
    run({"xdotool", "type", "--delay", "30", "abc"});
    click(kCopyAll);
    EXPECT_TRUE(clipboardBecomes("abc")) << "clipboard: " << clipboard();
}

// Points on the screen for the colour key: a black point of the bar that no button covers,
// a point of the window's own surface (the strip between the field and the bar), the field.
constexpr Point kBarSurface{146 + 470, 222 + 47 + 20};
constexpr Point kWindowSurface{146 + 3, 222 + 40};
constexpr Point kCopySelection{146 + 168 + 61, 222 + 47 + 16 + 12};

class X11Appearance : public X11Window
{
protected:
    int recordedClicks(Point at)
    {
        std::ifstream log(dir_ / "clicks.log");
        const std::string wanted = "click " + std::to_string(at.x) + " " + std::to_string(at.y);
        int count = 0;
        for (std::string line; std::getline(log, line);)
            count += line == wanted;
        return count;
    }

    // Whether a click at `at` reaches the window behind ours. A click on a point only the
    // window behind covers follows it, so once that one is recorded the first one would be too.
    bool clickGoesThrough(Point at)
    {
        const int before = recordedClicks(at);
        click(at);
        const Point marker{5 + markers_++, 5};
        click(marker);
        EXPECT_TRUE(eventually([&] { return recordedClicks(marker) == 1; }));
        return recordedClicks(at) > before;
    }

    int markers_ = 0;
};

TEST_F(X11Appearance, theBlackBarIsCutOutUntilTheWindowIsClicked)
{
    startProgram(true, true);
    EXPECT_TRUE(clickGoesThrough(kBarSurface)) << "at start the bar should be cut out";
    click(kWindowSurface); // key to grey: the bar shows
    EXPECT_FALSE(clickGoesThrough(kBarSurface));
    click(kWindowSurface); // back to black
    EXPECT_TRUE(clickGoesThrough(kBarSurface));
}

TEST_F(X11Appearance, aDoubleClickTogglesOnce)
{
    startProgram(true, true);
    run({"xdotool", "mousemove", std::to_string(kWindowSurface.x), std::to_string(kWindowSurface.y),
         "click", "--repeat", "2", "--delay", "40", "1"});
    EXPECT_FALSE(clickGoesThrough(kBarSurface));
}

TEST_F(X11Appearance, clicksOnTheFieldAndTheButtonsNeverToggle)
{
    startProgram(true, true);
    click(kField);
    click(kCopySelection);
    click(kClear);
    EXPECT_TRUE(clickGoesThrough(kBarSurface));
}

// The caret blinks on the screen, in the text's colour, with the sample and with a long text;
// it never takes the key colour, so no hole opens in the field where it stands.
TEST_F(X11Appearance, theCaretBlinksAndIsNeverCutOut)
{
    startProgram(true, true);
    const QRect field(8, 8, 697, 27);
    for (const std::size_t length : {std::size_t{0}, std::size_t{300'000}}) {
        SCOPED_TRACE(length ? "a long text" : "the sample");
        std::unique_ptr<BackgroundProcess> owner;
        if (length > 0) {
            owner = serveClipboard(repeatedTo(length, "Ёжик в тумане. "), "UTF8_STRING");
            click(kPaste);
        }
        click(kField);
        const QImage first = windowArea(screen()).copy(field);
        QImage other;
        ASSERT_TRUE(eventually([&] {
            other = windowArea(screen()).copy(field);
            return other != first;
        })) << "the caret does not blink";
        for (const QImage& shot : {first, other}) {
            EXPECT_TRUE(noPixelNear(shot, QColor(0, 0, 0), 0)) << "black in the field";
            EXPECT_TRUE(noPixelNear(shot, QColor(0x00, 0xC0, 0x00), 0))
                << "the window behind shows";
        }
    }
}

TEST_F(X11Appearance, whatTheScreenShows)
{
    startProgram(true, true);
    EXPECT_EQ(run({"xprop", "-id", window_, "_NET_WM_WINDOW_OPACITY"}),
              "_NET_WM_WINDOW_OPACITY(CARDINAL) = 4042322160\n"); // 240 / 255 of 0xFFFFFFFF
    QImage shot;
    ASSERT_TRUE(eventually([&] {
        shot = windowArea(screen());
        return shot.pixelColor(3, 3) == kPictureCorner;
    })) << "the picture is not at the window's top-left corner";
    EXPECT_TRUE(noPixelNear(shot, QColor(0, 0, 0), 0)) << "black pixels left with the black key";
    EXPECT_EQ(shot.pixelColor(470, 47 + 20), QColor(0x00, 0xC0, 0x00)) << "the window behind";

    click(kWindowSurface);
    ASSERT_TRUE(eventually([&] {
        shot = windowArea(screen());
        return shot.pixelColor(470, 47 + 20) == QColor(0, 0, 0);
    })) << "with the grey key the bar shows black";
    EXPECT_TRUE(noPixelNear(shot, QColor(128, 128, 128), 0))
        << "grey pixels left with the grey key";
}

// Without "Prezent.bmp" the window says so once; closing the box and repainting does not bring
// it back; the window goes on converting, and shows the picture once it is there.
TEST_F(X11Appearance, aMissingPictureIsReportedOnceAndTheWindowGoesOn)
{
    startProgram(false, false);
    std::string box;
    ASSERT_TRUE(eventually([&] {
        box = run({"xdotool", "search", "--onlyvisible", "--name", "^ВИРАЛОН$"});
        return !box.empty();
    })) << "no error box";
    box = box.substr(0, box.find('\n'));
    run({"xdotool", "windowfocus", "--sync", box, "key", "Return"});
    ASSERT_TRUE(eventually([&] {
        return run({"xdotool", "search", "--onlyvisible", "--name", "^ВИРАЛОН$"}).empty();
    })) << "the box did not close";
    // Each toggle of the key repaints the window, and every paint tries the file again.
    for (int i = 0; i < 4; ++i)
        click(kWindowSurface);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(run({"xdotool", "search", "--onlyvisible", "--name", "^ВИРАЛОН$"}).empty())
        << "the box came back";

    run({"xdotool", "windowfocus", "--sync", window_});
    expectTransliteratedThroughTheClipboard("Щука", "SH`uka");

    writePicture();
    EXPECT_TRUE(
        eventually([&] { return windowArea(screen()).pixelColor(3, 3) == kPictureCorner; }));
}

// A picture that flips between broken and good, and is rewritten in pieces as an editor saves
// it, while an error box is open: never more than one box; once it is closed, the picture's
// state then is reported, once, where it is still an error.
TEST_F(X11Appearance, errorBoxesComeOneAtATime)
{
    startProgram(false, false);
    const auto boxes = [this] {
        const std::string found =
            run({"xdotool", "search", "--onlyvisible", "--name", "^ВИРАЛОН$"});
        return std::count(found.begin(), found.end(), '\n');
    };
    ASSERT_TRUE(eventually([&] { return boxes() == 1; })) << "no error box";
    const QByteArray good = bitmapFile(40, 20, Qt::red);
    const auto write = [this](const QByteArray& contents) {
        std::ofstream((dir_ / "Prezent.bmp").string(), std::ios::binary | std::ios::trunc)
            .write(contents.constData(), contents.size());
    };
    long most = 0;
    for (int flip = 0; flip < 40; ++flip) {
        if (flip % 2 == 0) {
            write("not a bitmap");
        } else {
            // A save in five pieces.
            std::ofstream file((dir_ / "Prezent.bmp").string(), std::ios::binary | std::ios::trunc);
            for (qsizetype at = 0; at < good.size(); at += good.size() / 5 + 1) {
                file.write(good.constData() + at, std::min(good.size() - at, good.size() / 5 + 1));
                file.flush();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        most = std::max(most, boxes());
    }
    write("BMshort"); // the state at the end: another error
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    most = std::max(most, boxes());
    EXPECT_EQ(most, 1) << "error boxes stacked";

    const auto closeTheBox = [&] {
        std::string box = run({"xdotool", "search", "--onlyvisible", "--name", "^ВИРАЛОН$"});
        box = box.substr(0, box.find('\n'));
        run({"xdotool", "windowfocus", "--sync", box, "key", "Return"});
    };
    closeTheBox();
    // The latest state, still an error, comes in one box; after it, none.
    ASSERT_TRUE(eventually([&] { return boxes() == 1; })) << "the latest error is not reported";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(boxes(), 1);
    closeTheBox();
    ASSERT_TRUE(eventually([&] { return boxes() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(boxes(), 0) << "a box came back";
}

// A server that answers, but a screen it does not have: Qt would abort with several lines.
TEST_F(X11Window, aScreenTheServerDoesNotHaveIsOneClearLine)
{
    ProcessOptions options;
    const std::string display = server_->display() + ".5";
    options.environment = {
        {"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}};
    const ProcessResult result = runProcess({kProgram}, options);
    EXPECT_EQ(result.exitCode, 1) << "signal " << result.signal << ": " << result.err;
    EXPECT_EQ(result.err, "viralon: the X display " + display + " has no such screen\n");
}

// No display; a display with no server behind it; a Wayland socket that nobody answers (with
// Qt's Wayland plugin, as our packages have it; without, Qt would fall back to X11 and abort).
TEST(NoDisplay, oneClearLineAndStatusOne)
{
    using Setting = std::optional<std::string>;
    const std::pair<Setting, Setting> cases[] = {{std::nullopt, std::nullopt},
                                                 {":59999", std::nullopt},
                                                 {std::nullopt, "wayland-viralon-test"}};
    for (const auto& [display, wayland] : cases) {
        ProcessOptions options;
        options.environment = {{"DISPLAY", display},
                               {"WAYLAND_DISPLAY", wayland},
                               {"XDG_SESSION_TYPE", std::nullopt},
                               {"QT_QPA_PLATFORM", std::nullopt}};
        const ProcessResult result = runProcess({kProgram}, options);
        EXPECT_EQ(result.exitCode, 1) << "signal " << result.signal << ": " << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_TRUE(result.err.starts_with("viralon: ")) << result.err;
    }
}

} // namespace
