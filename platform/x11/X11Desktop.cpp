/*
 * Opens the X connection on first use, builds the keyboard on it, and lends both out until the
 * last holder lets go.
 */
#include "platform/x11/X11Desktop.h"

std::shared_ptr<X11Desktop> X11Desktop::shared()
{
    static std::weak_ptr<X11Desktop> existing;
    if (std::shared_ptr<X11Desktop> desktop = existing.lock())
        return desktop;
    std::unique_ptr<X11Connection> connection = X11Connection::open();
    if (!connection)
        return nullptr;
    auto desktop = std::make_shared<X11Desktop>();
    desktop->keyboard = std::make_unique<X11Keyboard>(*connection);
    // The move hands over only the pointer, so the connection the keyboard was built on keeps its
    // address.
    desktop->connection = std::move(connection);
    existing = desktop;
    return desktop;
}
