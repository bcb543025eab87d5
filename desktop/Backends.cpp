#include "desktop/DesktopInput.h"
#include "desktop/GlobalShortcuts.h"
#include "desktop/portal/PortalGlobalShortcuts.h"
#include "desktop/x11/X11DesktopInput.h"
#include "desktop/x11/X11GlobalShortcuts.h"

#include <QGuiApplication>

namespace {

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Where no key can be grabbed: every bind fails, and says what to do instead.
class NoGlobalShortcuts : public GlobalShortcuts
{
public:
    explicit NoGlobalShortcuts(QString reason) : reason_(std::move(reason)) {}

    QString bind(SelectionAction, const QKeySequence& keys) override
    {
        return keys.isEmpty() ? QString() : reason_;
    }
    QString check(const QKeySequence& keys) override { return bind({}, keys); }
    QString unavailableReason() const override { return reason_; }

private:
    QString reason_;
};

} // namespace

std::unique_ptr<GlobalShortcuts> makeGlobalShortcuts()
{
    if (onX11()) {
        if (std::shared_ptr<X11Desktop> desktop = X11Desktop::shared())
            return std::make_unique<X11GlobalShortcuts>(std::move(desktop));
    }
    if (onWayland() && PortalGlobalShortcuts::available())
        return std::make_unique<PortalGlobalShortcuts>();
    return std::make_unique<NoGlobalShortcuts>(
        QStringLiteral(
            "this desktop lets no program take system-wide shortcuts; bind a desktop shortcut to "
            "'viralon --convert-selection ACTION' (") +
        actionList() + QStringLiteral(") instead"));
}

std::unique_ptr<DesktopInput> makeDesktopInput()
{
    if (onX11()) {
        if (std::shared_ptr<X11Desktop> desktop = X11Desktop::shared())
            return std::make_unique<X11DesktopInput>(std::move(desktop));
    }
    return nullptr;
}
