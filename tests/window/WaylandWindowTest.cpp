// The real program as a native Wayland client of a real compositor: Weston, with its X11
// backend inside a private Xvfb. What the compositor composes comes from weston-screenshooter,
// clicks go in through the Xvfb with xdotool, the click recorder is the window behind, and
// WAYLAND_DEBUG=1 shows the input region the program asks for.

#include "tests/support/Eventually.h"
#include "tests/support/Pixels.h"
#include "tests/support/Process.h"
#include "tests/support/ScratchFolder.h"
#include "tests/window/BitmapFiles.h"
#include "tests/window/XServer.h"

#include <QImage>
#include <QMargins>
#include <QRegion>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <unistd.h>

using viralon::testing::BackgroundProcess;
using viralon::testing::eventually;
using viralon::testing::looksLike;
using viralon::testing::near;
using viralon::testing::noPixelNear;
using viralon::testing::pixelsNear;
using viralon::testing::runProcess;
using viralon::testing::shown;

namespace {

const std::string kProgram = VIRALON_PATH;
const std::string kRecorder = CLICK_RECORDER_PATH;

const QColor kBehind(0x00, 0xC0, 0x00); // the recorder's
const QColor kPictureCorner(20, 120, 220);
const QColor kPictureBody(250, 240, 200);
// Qt's window colour, which the window definition leaves as it is.
const QColor kSurface(239, 239, 239);
const QColor kBlack(0, 0, 0);
const QColor kGrey(0x80, 0x80, 0x80);
constexpr int kAlpha = 240;

const QSize kWindowSize(712, 123);
// The window draws its own title strip above its client area, no frame around it.
constexpr int kStripHeight = 26;
const QMargins kStrip(0, kStripHeight, 0, 0);
const QSize kSurfaceSize = kWindowSize.grownBy(kStrip);
// Qt draws the decorations of the error box itself on Weston, around the box's own pixels.
const QMargins kDecoration(3, 30, 3, 3);

// Weston's output is the top-left 1024 x 768 of the Xvfb's screen. Its pointer is parked in
// the output's far corner, where it covers nothing a test reads; going out of the output and
// back in before each click gives Weston the absolute position (its X11 backend drifts).
const QPoint kOutside(1270, 1010);
const QPoint kParked(1023, 767);

// Points of the window, from its top-left corner (the picture's). The picture is narrower
// than the window so that the window's own surface shows beside it, below the field.
const QSize kPictureSize(300, 47);
const QRect kPictureBlackBlock(150, 38, 50, 9);
constexpr QPoint kBar(470, 67); // black, no button on it
constexpr QPoint kPictureBlack(175, 42);
constexpr QPoint kPictureBelowTheField(100, 42);
constexpr QPoint kSurfaceBesideThePicture(500, 42);
constexpr QPoint kField(300, 20);
constexpr QPoint kCopySelection(168 + 61, 47 + 16 + 12);
constexpr QPoint kToLatin(1 + 22 + 61, 47 + 1 + 14 + 12);
constexpr QPoint kPaste(292 + 60, 47 + 40 + 12);
constexpr QPoint kCopyAll(291 + 61, 47 + 16 + 12);
// On the picture, which the window paints itself: a click there is one on the window.
constexpr QPoint kWindowSurface(3, 40);
// The strip's buttons, from its right end: close, minimise, and where a maximise button would
// sit beside them.
const QPoint kCloseButton(kWindowSize.width() - 13, -kStripHeight / 2);
const QPoint kMinimiseButton(kWindowSize.width() - 37, -kStripHeight / 2);
const QPoint kBesideTheButtons(kWindowSize.width() - 61, -kStripHeight / 2);
const QPoint kCaption(60, -kStripHeight / 2);

std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `over` drawn at the window's opacity on `under`: the window premultiplies its pixels by the
// opacity (dropping the fraction), the compositor lays them over what is behind.
QColor blended(QColor over, QColor under = kBehind)
{
    const auto mix = [](int a, int b) {
        return a * kAlpha / 255 + (b * (255 - kAlpha) + 127) / 255;
    };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()),
                  mix(over.blue(), under.blue()));
}

// The first place where the picture's corner block shows at its own size (the field covers
// all of it but a strip along the top and the left): the window's top-left corner on the
// screen.
std::optional<QPoint> findWindow(const QImage& screen)
{
    const QColor marker = blended(kPictureCorner);
    const auto is = [&](int x, int y) {
        return screen.valid(x, y) && near(screen.pixelColor(x, y), marker);
    };
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            if (is(x, y) && !is(x - 1, y) && !is(x, y - 1) && is(x + 29, y) && is(x, y + 19) &&
                is(x + 7, y + 7) && !is(x + 30, y) && !is(x, y + 20))
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

// The bounding box of the largest patch of exactly the window colour that is not a frame of
// the main window's width: an opaque box draws its face in it, unblended.
std::optional<QRect> findOpaqueBox(const QImage& screen)
{
    const int width = screen.width();
    const int mainFrameWidth = kWindowSize.width();
    std::vector<char> seen(static_cast<std::size_t>(width) * screen.height(), 0);
    const auto isFace = [&](int x, int y) {
        return (screen.pixel(x, y) & 0xFFFFFF) == (kSurface.rgb() & 0xFFFFFF);
    };
    std::optional<QRect> best;
    int bestArea = 0;
    std::vector<QPoint> todo;
    for (int y0 = 0; y0 < screen.height(); ++y0) {
        for (int x0 = 0; x0 < width; ++x0) {
            if (seen[y0 * width + x0] || !isFace(x0, y0))
                continue;
            QRect bounds(x0, y0, 1, 1);
            int area = 0;
            todo.assign(1, QPoint(x0, y0));
            seen[y0 * width + x0] = 1;
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                ++area;
                bounds |= QRect(p, QSize(1, 1));
                for (const QPoint next :
                     {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
                    if (!screen.valid(next) || seen[next.y() * width + next.x()] ||
                        !isFace(next.x(), next.y()))
                        continue;
                    seen[next.y() * width + next.x()] = 1;
                    todo.push_back(next);
                }
            }
            if (area > bestArea && bounds.width() != mainFrameWidth && bounds.height() > 60) {
                bestArea = area;
                best = bounds;
            }
        }
    }
    return best;
}

// What WAYLAND_DEBUG=1 logs of the input region: the last one a surface was given, and
// whether a commit of that surface has put it in force since.
struct LoggedRegion
{
    bool given = false;
    bool committed = false;
    QRegion region;
};

LoggedRegion loggedInputRegion(const std::filesystem::path& log)
{
    std::ifstream in(log);
    std::map<unsigned, QRegion> regions;
    LoggedRegion result;
    unsigned surface = 0;
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("-> ");
        if (at == std::string::npos)
            continue;
        const char* request = line.c_str() + at + 3;
        unsigned id = 0, target = 0;
        int x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(request, "wl_compositor@%*u.create_region(new id wl_region@%u)", &id) ==
            1) {
            regions[id] = QRegion();
        } else if (std::sscanf(request, "wl_region@%u.add(%d, %d, %d, %d)", &id, &x, &y, &w, &h) ==
                   5) {
            regions[id] += QRect(x, y, w, h);
        } else if (std::sscanf(request, "wl_region@%u.subtract(%d, %d, %d, %d)", &id, &x, &y, &w,
                               &h) == 5) {
            regions[id] -= QRect(x, y, w, h);
        } else if (std::sscanf(request, "wl_surface@%u.set_input_region(wl_region@%u)", &id,
                               &target) == 2) {
            result = {true, false, regions[target]};
            surface = id;
        } else if (std::sscanf(request, "wl_surface@%u.commit()", &id) == 1 && id == surface) {
            result.committed = true;
        }
    }
    return result;
}

// The last least and largest sizes the first toplevel (the main window's) announced; a
// largest size of 0 x 0 means none.
struct SizeHints
{
    QSize least;
    QSize largest;
};

SizeHints loggedSizeHints(const std::filesystem::path& log)
{
    std::ifstream in(log);
    SizeHints hints;
    std::optional<unsigned> window;
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("-> ");
        if (at == std::string::npos)
            continue;
        const char* request = line.c_str() + at + 3;
        unsigned id = 0;
        int w = 0, h = 0;
        char name[16] = {};
        if (std::sscanf(request, "xdg_toplevel@%u.set_%15[a-z_](%d, %d)", &id, name, &w, &h) != 4)
            continue;
        if (!window)
            window = id;
        if (id != *window)
            continue;
        if (std::string_view(name) == "min_size")
            hints.least = QSize(w, h);
        else if (std::string_view(name) == "max_size")
            hints.largest = QSize(w, h);
    }
    return hints;
}

// Weston with its X11 backend in a private Xvfb, and the click recorder covering its output,
// for the whole test program: they take seconds to start, and every test needs them.
class WestonDesktop : public ::testing::Environment
{
public:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
                  ("viralon-wayland-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "shots");
        failure_ = start();
    }

    void TearDown() override
    {
        recorder_.reset();
        weston_.reset();
        xserver_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    const std::string& failure() const { return failure_; }

    QImage screenshot() const
    {
        const std::filesystem::path shots = folder_ / "shots";
        runProcess({"sh", "-c", "cd \"$1\" && exec weston-screenshooter", "sh", shots.string()});
        QImage image;
        for (const auto& entry : std::filesystem::directory_iterator(shots)) {
            image.load(QString::fromStdString(entry.path().string()));
            std::filesystem::remove(entry.path());
        }
        return image;
    }

    // How many presses the window behind has received at a point of the screen.
    int clicksBehindAt(QPoint at) const
    {
        std::ifstream log(folder_ / "clicks.log");
        const std::string wanted = "click " + std::to_string(at.x()) + " " + std::to_string(at.y());
        int count = 0;
        for (std::string line; std::getline(log, line);)
            count += line == wanted;
        return count;
    }

private:
    std::string start()
    {
        xserver_ = std::make_unique<XServer>();
        if (xserver_->display().empty())
            return xserver_->failure();
        ::setenv("DISPLAY", xserver_->display().c_str(), 1);
        const std::filesystem::path runtime = folder_ / "runtime";
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        // No panel, no lock screen, no on-screen keyboard popping up over the window when the
        // field takes the focus, and no fading: the window of the test before, fading out,
        // could be taken for this test's.
        std::ofstream(folder_ / "weston.ini")
            << "[core]\nidle-time=0\n"
            << "[shell]\npanel-position=none\nlocking=false\nanimation=none\n"
            << "close-animation=none\nstartup-animation=none\nfocus-animation=none\n"
            << "[input-method]\npath=\n";
        const std::string socket = "wayland-viralon-test";
        weston_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{
                "env", "-u", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + runtime.string(), "weston",
                "--backend=x11-backend.so", "--use-pixman", "--width=1024", "--height=768",
                "--socket=" + socket, "--debug", "--idle-time=0",
                "--config=" + (folder_ / "weston.ini").string()},
            (folder_ / "weston.log").string());
        const auto listening = [&] { return std::filesystem::exists(runtime / socket); };
        if (!eventually([&] { return listening() || !weston_->running(); },
                        std::chrono::seconds(20)) ||
            !listening())
            return "Weston did not start (CI installs the weston package, with its X11 backend "
                   "x11-backend.so); its log:\n" +
                   readAll(folder_ / "weston.log");
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
        ::unsetenv("QT_QPA_PLATFORM");
        park();

        recorder_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"env", "-u", "DISPLAY", "VIRALON_RECORDER_PLATFORM=wayland",
                                     kRecorder, kBehind.name().toStdString()},
            (folder_ / "clicks.log").string());
        if (!eventually([&] {
                const QImage shot = screenshot();
                return !shot.isNull() && shot.pixelColor(5, 5) == kBehind &&
                       shot.pixelColor(512, 384) == kBehind;
            }))
            return "the click recorder does not cover Weston's screen, or weston-screenshooter "
                   "took no screenshot; the recorder's log:\n" +
                   readAll(folder_ / "clicks.log") + "\nWeston's log:\n" +
                   readAll(folder_ / "weston.log");
        return {};
    }

    static void park()
    {
        runProcess({"xdotool", "mousemove", std::to_string(kOutside.x()),
                    std::to_string(kOutside.y()), "mousemove", std::to_string(kParked.x()),
                    std::to_string(kParked.y())});
    }

    std::filesystem::path folder_;
    std::string failure_;
    std::unique_ptr<XServer> xserver_;
    std::unique_ptr<BackgroundProcess> weston_;
    std::unique_ptr<BackgroundProcess> recorder_;
};

WestonDesktop* const gDesktop =
    static_cast<WestonDesktop*>(::testing::AddGlobalTestEnvironment(new WestonDesktop));

class WaylandWindow : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(gDesktop->failure().empty()) << gDesktop->failure(); }

    void TearDown() override
    {
        program_.reset();
        if (HasFailure() && !lastScreen_.isNull())
            std::cout << "The last screenshot is " << kept(lastScreen_) << "\n";
    }

    // What the compositor shows now; the last one is kept when the test fails.
    QImage screenshot() const
    {
        lastScreen_ = gDesktop->screenshot();
        return lastScreen_;
    }

    // 300 x 47 in a light colour, with a block of another in its top-left corner and a black
    // block below the field.
    void writePicture()
    {
        const QByteArray file =
            bitmapFile(kPictureSize.width(), kPictureSize.height(), [](int x, int y) {
                if (x < 30 && y < 20)
                    return kPictureCorner;
                return kPictureBlackBlock.contains(x, y) ? kBlack : kPictureBody;
            });
        std::ofstream(folder_.path() / "Prezent.bmp", std::ios::binary)
            .write(file.constData(), file.size());
    }

    // Starts the program natively on Wayland in a folder of its own and, with the picture,
    // waits until the window shows with its input region in force.
    void startProgram(bool withPicture = true)
    {
        if (withPicture)
            writePicture();
        program_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"env", "-u", "DISPLAY", "QT_QPA_PLATFORM=wayland",
                                     "WAYLAND_DEBUG=1", kProgram},
            log().string(), folder_.path().string());
        if (!withPicture)
            return;
        std::optional<QPoint> found;
        ASSERT_TRUE(eventually([&] { return (found = findWindow(screenshot())).has_value(); }))
            << "the window did not appear; it said:\n"
            << programSaid();
        origin_ = *found;
        ASSERT_TRUE(regionInForce());
    }

    std::filesystem::path log() const { return folder_.path() / "viralon.log"; }

    // A screenshot kept for a failure's message, outside the test's folder, which goes.
    static std::string kept(const QImage& screen)
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("viralon-wayland-" + name + ".png");
        screen.save(QString::fromStdString(file.string()));
        return file.string();
    }

    // The program's own lines, without the protocol's.
    std::string programSaid() const
    {
        std::ifstream in(log());
        std::string said;
        for (std::string line; std::getline(in, line);) {
            if (!line.starts_with("[") && !line.starts_with(" "))
                said += line + "\n";
        }
        return said;
    }

    bool regionInForce() const
    {
        return eventually([&] {
            const LoggedRegion logged = loggedInputRegion(log());
            return logged.given && logged.committed;
        });
    }

    QImage windowArea() const { return screenshot().copy(QRect(origin_, kWindowSize)); }

    bool onTop() const { return findWindow(screenshot()) == origin_; }

    void click(QPoint at, const std::vector<std::string>& clicking = {"click", "1"}) const
    {
        const QPoint screen = origin_ + at;
        std::vector<std::string> xdotool{"xdotool",
                                         "mousemove",
                                         std::to_string(kOutside.x()),
                                         std::to_string(kOutside.y()),
                                         "mousemove",
                                         std::to_string(screen.x()),
                                         std::to_string(screen.y())};
        xdotool.insert(xdotool.end(), clicking.begin(), clicking.end());
        xdotool.insert(xdotool.end(),
                       {"mousemove", std::to_string(kParked.x()), std::to_string(kParked.y())});
        runProcess(xdotool);
    }

    // A point of the screen that only the window behind covers.
    QPoint besideTheWindow() const
    {
        const QRect frame = QRect(origin_, kWindowSize).marginsAdded(kStrip + 10);
        for (const QPoint corner : {QPoint(5, 5), QPoint(1000, 5), QPoint(5, 740)}) {
            if (!frame.contains(corner))
                return corner;
        }
        return QPoint(1000, 740);
    }

    // Whether a click at `at` reaches the window behind. Weston takes the clicks in order, so
    // once a later click beside the window has been recorded, this one would have been too.
    // That later click raises the window behind; ours is brought back on top (Weston's
    // super+Tab) before this returns.
    bool clickGoesThrough(QPoint at)
    {
        const QPoint screen = origin_ + at;
        const QPoint beside = besideTheWindow();
        const int before = gDesktop->clicksBehindAt(screen);
        const int besideBefore = gDesktop->clicksBehindAt(beside);
        click(at);
        click(beside - origin_);
        EXPECT_TRUE(eventually([&] { return gDesktop->clicksBehindAt(beside) > besideBefore; }))
            << "the window behind took no click";
        const bool through = gDesktop->clicksBehindAt(screen) > before;
        EXPECT_TRUE(bringBack()) << "the window did not come back on top";
        return through;
    }

    bool bringBack() const
    {
        if (onTop())
            return true;
        runProcess({"xdotool", "key", "super+Tab"});
        return eventually([&] { return onTop(); }, std::chrono::seconds(5));
    }

    ScratchFolder folder_{"viralon-wayland"};
    mutable QImage lastScreen_;
    std::unique_ptr<BackgroundProcess> program_;
    QPoint origin_;
};

// The window behind shows through the black bar and the picture's black pixels; the rest is
// drawn at 240/255 over it: the picture at the window's corner, and the window's own surface
// beside it.
TEST_F(WaylandWindow, whatTheScreenShows)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const QImage screen = screenshot();
    const QImage shot = screen.copy(QRect(origin_, kWindowSize));
    EXPECT_EQ(shot.pixelColor(kBar), kBehind) << "the window behind, through the bar";
    EXPECT_EQ(shot.pixelColor(kPictureBlack), kBehind) << "the window behind, through the picture";
    EXPECT_TRUE(looksLike(shot.pixelColor(kPictureBelowTheField), blended(kPictureBody)));
    EXPECT_TRUE(looksLike(shot.pixelColor(kSurfaceBesideThePicture), blended(kSurface)))
        << "the window's own surface beside the picture";

    // The corner block is where it was found, at the client area's corner: the title strip is
    // just above it, neither the picture nor the window behind, and no frame is beside it.
    const QColor above = screen.pixelColor(origin_ + QPoint(5, -1));
    EXPECT_TRUE(looksLike(above, blended(kSurface))) << "the strip: " << shown(above);
    const QColor beside = screen.pixelColor(origin_ + QPoint(-1, 5));
    EXPECT_EQ(beside, kBehind) << "a frame beside the window: " << shown(beside);

    // The strip's caption is the window's title, drawn in the strip's left part.
    EXPECT_NE(readAll(log()).find(".set_title(\"ВИРАЛОН_v1.1\")"), std::string::npos);
    const QImage caption =
        screen.copy(QRect(origin_ + QPoint(4, -kStripHeight + 4), QSize(150, kStripHeight - 8)));
    int dark = 0;
    for (int y = 0; y < caption.height(); ++y)
        for (int x = 0; x < caption.width(); ++x)
            dark += caption.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(dark, 40) << "no caption on the strip";
}

struct ClickCase
{
    const char* name;
    QPoint at;
    bool goesBehind;
};

void PrintTo(const ClickCase& c, std::ostream* out)
{
    *out << c.name;
}

class WaylandClicks : public WaylandWindow, public ::testing::WithParamInterface<ClickCase>
{
};

// Clicks in the cut-out reach the window behind; clicks on what the window shows do not.
TEST_P(WaylandClicks, reachTheWindowUnderThePointer)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    EXPECT_EQ(clickGoesThrough(GetParam().at), GetParam().goesBehind);
}

INSTANTIATE_TEST_SUITE_P(
    Points, WaylandClicks,
    ::testing::Values(ClickCase{"theBlackBar", kBar, true},
                      ClickCase{"thePicturesBlackPixels", kPictureBlack, true},
                      ClickCase{"aButton", kCopySelection, false},
                      ClickCase{"theField", kField, false},
                      ClickCase{"theSurfaceBesideThePicture", kSurfaceBesideThePicture, false}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

// A click on the window's surface switches the key to grey: the bar shows, black at 240/255,
// and takes clicks; another switches back.
TEST_F(WaylandWindow, aClickOnTheSurfaceSwitchesToTheGreyKeyAndBack)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    click(kWindowSurface);
    QImage shot;
    ASSERT_TRUE(eventually([&] {
        shot = windowArea();
        return near(shot.pixelColor(kBar), blended(kBlack));
    })) << "with the grey key the bar does not show black: "
        << shown(shot.pixelColor(kBar));
    // Only grey itself gives this blend: its neighbours lose or gain a unit in the window's
    // premultiplication.
    EXPECT_TRUE(noPixelNear(shot, blended(kGrey), 0)) << "grey pixels left with the grey key";
    ASSERT_TRUE(regionInForce());
    EXPECT_FALSE(clickGoesThrough(kBar)) << "the bar shows but clicks go behind it";

    click(kWindowSurface);
    ASSERT_TRUE(eventually([&] { return windowArea().pixelColor(kBar) == kBehind; }))
        << "back to the black key, the bar is not cut out";
    ASSERT_TRUE(regionInForce());
    EXPECT_TRUE(clickGoesThrough(kBar));
}

TEST_F(WaylandWindow, aDoubleClickSwitchesOnce)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    click(kWindowSurface, {"click", "--repeat", "2", "--delay", "40", "1"});
    ASSERT_TRUE(eventually([&] { return near(windowArea().pixelColor(kBar), blended(kBlack)); }))
        << "the key did not switch to grey";
    ASSERT_TRUE(regionInForce());
    EXPECT_FALSE(clickGoesThrough(kBar)) << "the double click switched back to black";
}

// The region the program gives the compositor for clicks is the one the eye sees: every
// pixel of the window takes clicks exactly where it is not cut out, and the title strip
// above it takes them too.
TEST_F(WaylandWindow, theInputRegionIsWhatTheScreenShows)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const QImage shot = windowArea();
    const QRegion region = loggedInputRegion(log()).region;
    const QPoint shift(kStrip.left(), kStrip.top());
    const QRect frame(QPoint(0, 0), kSurfaceSize);

    EXPECT_EQ(shown(region.boundingRect()), shown(frame));
    EXPECT_TRUE(region.contains(QRect(8, 8, 697, 27).translated(shift))) << "the field";
    EXPECT_FALSE(region.contains(kBar + shift)) << "the bar";
    const QRegion stripLeftOut = QRegion(frame) - QRect(shift, kWindowSize) - region;
    EXPECT_TRUE(stripLeftOut.isEmpty()) << "parts of the title strip that take no clicks, within "
                                        << shown(stripLeftOut.boundingRect());

    int wrong = 0;
    std::string first;
    for (int y = 0; y < kWindowSize.height(); ++y) {
        for (int x = 0; x < kWindowSize.width(); ++x) {
            const bool cutOut = shot.pixelColor(x, y) == kBehind;
            if (region.contains(QPoint(x, y) + shift) != cutOut)
                continue;
            if (wrong++ == 0)
                first = std::to_string(x) + ", " + std::to_string(y) +
                        (cutOut ? " (cut out, takes clicks)" : " (shown, takes no clicks)");
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels where the region and the screen disagree, the first at "
                        << first;
}

// Without "Prezent.bmp" the program reports it in a box of its own, which is not translucent:
// its face is the window colour itself, not blended with what is behind it.
TEST_F(WaylandWindow, theErrorBoxIsOpaque)
{
    ASSERT_NO_FATAL_FAILURE(startProgram(false));
    ASSERT_TRUE(eventually([&] {
        return readAll(log()).find(".set_title(\"ВИРАЛОН\")") != std::string::npos;
    })) << "no error box; the program said:\n"
        << programSaid();
    std::optional<QRect> box;
    QImage screen;
    ASSERT_TRUE(eventually([&] {
        screen = screenshot();
        return (box = findOpaqueBox(screen)).has_value();
    })) << "no opaque box on the screen";
    SCOPED_TRACE("the box: " + shown(*box));
    const QImage face = screen.copy(box->marginsRemoved(kDecoration));
    EXPECT_GT(pixelsNear(face, kSurface, 0), face.width() * face.height() / 2)
        << "the box's face is not the window colour";
    EXPECT_TRUE(noPixelNear(face, blended(kSurface))) << "the box's face is blended";
    EXPECT_TRUE(noPixelNear(face, kBehind, 0)) << "the box is cut out";
}

// The window has one size: it announces it as both its least and its largest, and draws no
// maximise button (Qt's own decorations would, whatever the window's flags say).
TEST_F(WaylandWindow, announcesOneSize)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const SizeHints hints = loggedSizeHints(log());
    EXPECT_EQ(shown(QRect(QPoint(), hints.least)), shown(QRect(QPoint(), kSurfaceSize)));
    EXPECT_EQ(shown(QRect(QPoint(), hints.largest)), shown(QRect(QPoint(), kSurfaceSize)));
    EXPECT_EQ(readAll(log()).find(".set_maximized("), std::string::npos);
}

// Beside the strip's two buttons, where a maximise button would be, a click neither
// minimises nor maximises; the minimise button minimises.
TEST_F(WaylandWindow, theStripsMinimiseButtonIsTheOnlyOneBesideClose)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    click(kBesideTheButtons);
    click(kWindowSurface);
    ASSERT_TRUE(eventually([&] { return near(windowArea().pixelColor(kBar), blended(kBlack)); }))
        << "the window stopped taking clicks after one beside the strip's buttons";
    EXPECT_TRUE(onTop()) << "a click beside the buttons moved or hid the window";
    EXPECT_EQ(readAll(log()).find(".set_maximized("), std::string::npos);
    EXPECT_EQ(readAll(log()).find(".set_minimized("), std::string::npos);

    click(kMinimiseButton);
    EXPECT_TRUE(eventually([&] {
        return readAll(log()).find(".set_minimized()") != std::string::npos;
    })) << "the minimise button did not minimise";
    EXPECT_TRUE(eventually([&] { return !findWindow(screenshot()); })) << "the window still shows";
    EXPECT_TRUE(program_->running()) << "the program ended; it said:\n" << programSaid();
}

TEST_F(WaylandWindow, theStripsCloseButtonCloses)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    click(kCloseButton);
    EXPECT_TRUE(eventually([&] { return !program_->running(); }))
        << "the close button did not close the window";
}

// A drag of the strip moves the window; the compositor places it where the drag ends.
TEST_F(WaylandWindow, draggingTheStripMovesTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const QPoint from = origin_ + kCaption;
    const QPoint by(120, 80);
    std::vector<std::string> drag{"xdotool",
                                  "mousemove",
                                  std::to_string(kOutside.x()),
                                  std::to_string(kOutside.y()),
                                  "mousemove",
                                  std::to_string(from.x()),
                                  std::to_string(from.y()),
                                  "mousedown",
                                  "1",
                                  "sleep",
                                  "0.2"};
    for (int step = 1; step <= 4; ++step) {
        const QPoint to = from + by * step / 4;
        drag.insert(drag.end(),
                    {"mousemove", std::to_string(to.x()), std::to_string(to.y()), "sleep", "0.1"});
    }
    drag.insert(drag.end(), {"mouseup", "1"});
    runProcess(drag);
    std::optional<QPoint> found;
    EXPECT_TRUE(eventually([&] {
        found = findWindow(screenshot());
        return found && (*found - origin_ - by).manhattanLength() <= 8;
    })) << "the window moved from "
        << shown(QRect(origin_, QSize(1, 1))) << " to "
        << (found ? shown(QRect(*found, QSize(1, 1))) : std::string("nowhere to be seen"));
    EXPECT_TRUE(program_->running());
}

// The compositor's last configured size of the main window's surface, as the window gave it.
std::optional<QSize> lastWindowGeometry(const std::filesystem::path& log)
{
    std::ifstream in(log);
    std::optional<QSize> size;
    std::optional<unsigned> window;
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("-> ");
        unsigned id = 0;
        int x = 0, y = 0, w = 0, h = 0;
        if (at == std::string::npos ||
            std::sscanf(line.c_str() + at + 3, "xdg_surface@%u.set_window_geometry(%d, %d, %d, %d)",
                        &id, &x, &y, &w, &h) != 5)
            continue;
        if (!window)
            window = id;
        if (id == *window)
            size = QSize(w, h);
    }
    return size;
}

struct ForcedState
{
    const char* name;
    const char* binding; // Weston's desktop shell's
};

void PrintTo(const ForcedState& c, std::ostream* out)
{
    *out << c.name;
}

class WaylandForcedStates : public WaylandWindow, public ::testing::WithParamInterface<ForcedState>
{
};

// The compositor configures the window maximised or full screen anyway (its key binding): the
// program keeps running, the window goes back to its one size where it was, and still works.
TEST_P(WaylandForcedStates, leaveTheWindowAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const std::string before = readAll(log());
    runProcess({"xdotool", "key", GetParam().binding});
    ASSERT_TRUE(eventually([&] {
        return !program_->running() ||
               readAll(log()).find("xdg_toplevel", before.size()) != std::string::npos;
    })) << "the compositor sent nothing";
    std::optional<QSize> size;
    EXPECT_TRUE(eventually([&] {
        size = lastWindowGeometry(log());
        return !program_->running() || (size == kSurfaceSize && onTop());
    })) << "the window stayed at "
        << (size ? shown(QRect(QPoint(), *size)) : "no size");
    ASSERT_TRUE(program_->running()) << "the program ended; it said:\n" << programSaid();
    click(kWindowSurface);
    EXPECT_TRUE(eventually([&] { return near(windowArea().pixelColor(kBar), blended(kBlack)); }))
        << "the window no longer takes clicks";
    EXPECT_TRUE(program_->running()) << "the program ended; it said:\n" << programSaid();
}

INSTANTIATE_TEST_SUITE_P(Compositor, WaylandForcedStates,
                         ::testing::Values(ForcedState{"maximised", "super+shift+m"},
                                           ForcedState{"fullScreen", "super+shift+f"}),
                         [](const ::testing::TestParamInfo<ForcedState>& info) {
                             return info.param.name;
                         });

// Another program puts text on the Wayland clipboard; paste, convert and copy all give it
// back converted, to another program.
TEST_F(WaylandWindow, theCommandsWorkThroughTheWaylandClipboard)
{
    const auto clipboard = [] {
        return runProcess({"timeout", "5", "wl-paste", "--no-newline"}).out;
    };
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const BackgroundProcess copy({"wl-copy", "--foreground", "Привет, мир!"},
                                 (folder_.path() / "wl-copy.log").string());
    ASSERT_TRUE(eventually([&] { return clipboard() == "Привет, мир!"; }))
        << "wl-copy does not serve the clipboard (CI installs the wl-clipboard package): "
        << readAll(folder_.path() / "wl-copy.log");
    ASSERT_TRUE(bringBack());
    click(kPaste);
    click(kToLatin);
    click(kCopyAll);
    std::string text;
    EXPECT_TRUE(eventually([&] { return (text = clipboard()) == "Privet, mir!"; }))
        << "clipboard: " << text;
}

} // namespace
