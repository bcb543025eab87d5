#include "platform/DisplayCheck.h"

#include <QDir>
#include <QLibraryInfo>

#include <cstdlib>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

bool set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool waylandPluginInstalled()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty();
}

// Whether a Wayland compositor answers at WAYLAND_DISPLAY: a socket name under
// XDG_RUNTIME_DIR, or an absolute path.
bool waylandAnswers()
{
    const std::string name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string path =
        name.starts_with('/') ? name : std::string(runtime ? runtime : "") + "/" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Why the X display DISPLAY names cannot be used, or empty: no server answers, or the server
// has no such screen (":0.5" on a server with one).
std::string x11Problem()
{
    const std::string display = std::getenv("DISPLAY");
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const int error = xcb_connection_has_error(connection);
    std::string problem;
    if (error == XCB_CONN_CLOSED_INVALID_SCREEN ||
        (error == 0 && screen >= xcb_setup_roots_length(xcb_get_setup(connection))))
        problem = "the X display " + display + " has no such screen";
    else if (error != 0)
        problem = "cannot connect to the X display " + display + "; is the X server running?";
    xcb_disconnect(connection);
    return problem;
}

} // namespace

std::string missingDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string_view chosen = platform ? platform : "";
    // A platform that needs no display server (offscreen, minimal, vnc...) is the user's call.
    if (!chosen.empty() && !chosen.starts_with("xcb") && !chosen.starts_with("wayland"))
        return {};
    // Qt goes to Wayland only where its plugin is installed; without it Qt falls back to X11,
    // whatever WAYLAND_DISPLAY says, and needs DISPLAY.
    if (set("WAYLAND_DISPLAY") && !chosen.starts_with("xcb") && waylandPluginInstalled()) {
        if (waylandAnswers())
            return {};
        if (!set("DISPLAY"))
            return std::string("cannot connect to the Wayland display ") +
                   std::getenv("WAYLAND_DISPLAY") + "; is the compositor running?";
    }
    if (!set("DISPLAY") && set("WAYLAND_DISPLAY"))
        return "no display Qt can use: WAYLAND_DISPLAY is set but Qt's Wayland plugin "
               "(Debian: qt6-wayland) is not installed, and DISPLAY (X11) is not set";
    if (!set("DISPLAY"))
        return "no display: set DISPLAY (X11) or WAYLAND_DISPLAY to show the window; "
               "viralon-convert converts text without one";
    return x11Problem();
}
