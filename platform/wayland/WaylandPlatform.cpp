#include "platform/wayland/WaylandPlatform.h"

#include "platform/portal/PortalGlobalShortcuts.h"
#include "platform/wayland/WaylandWindowShape.h"

#include <QGuiApplication>

bool WaylandPlatform::runsHere()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

std::unique_ptr<WindowShape> WaylandPlatform::windowShape()
{
    return std::make_unique<WaylandWindowShape>();
}

std::unique_ptr<GlobalShortcuts>
WaylandPlatform::globalShortcuts(const std::vector<ShortcutAction>& actions)
{
    if (PortalGlobalShortcuts::available())
        return std::make_unique<PortalGlobalShortcuts>(actions);
    return Platform::globalShortcuts(actions);
}
