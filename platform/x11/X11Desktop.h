#pragma once

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Keyboard.h"

#include <memory>

// Our connection to the X server and its keyboard, shared by the shortcuts and the actions.
struct X11Desktop
{
    std::unique_ptr<X11Connection> connection;
    std::unique_ptr<X11Keyboard> keyboard;

    // The one of this process, opened on first use; null where the display cannot be reached.
    static std::shared_ptr<X11Desktop> shared();
};
