#include "DisplayCheck.h"

#include <QDir>
#include <QLibraryInfo>

#include <cstdlib>
#include <string_view>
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
    if (set("WAYLAND_DISPLAY") && !chosen.starts_with("xcb") && waylandPluginInstalled())
        return {};
    if (!set("DISPLAY") && set("WAYLAND_DISPLAY"))
        return "no display Qt can use: WAYLAND_DISPLAY is set but Qt's Wayland plugin "
               "(Debian: qt6-wayland) is not installed, and DISPLAY (X11) is not set";
    if (!set("DISPLAY"))
        return "no display: set DISPLAY (X11) or WAYLAND_DISPLAY to show the window; "
               "viralon-convert converts text without one";
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed)
        return std::string("cannot connect to the X display ") + std::getenv("DISPLAY") +
               "; is the X server running?";
    return {};
}
