#include "DisplayCheck.h"

#include <cstdlib>
#include <string_view>
#include <xcb/xcb.h>

namespace {

bool set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

std::string missingDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string_view chosen = platform ? platform : "";
    // A platform that needs no display server (offscreen, minimal, vnc...) is the user's call.
    if (!chosen.empty() && !chosen.starts_with("xcb") && !chosen.starts_with("wayland"))
        return {};
    if (set("WAYLAND_DISPLAY") && !chosen.starts_with("xcb"))
        return {};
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
