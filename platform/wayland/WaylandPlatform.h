#pragma once

#include "platform/Platform.h"

// Qt as a Wayland client: the window translucent and cut out by its own painting, shortcuts
// through the desktop portal where it offers them. No program may reach another's selection.
class WaylandPlatform : public Platform
{
public:
    static bool runsHere();

    std::unique_ptr<WindowShape> windowShape() override;
    std::unique_ptr<GlobalShortcuts>
    globalShortcuts(const std::vector<ShortcutAction>& actions) override;
};
