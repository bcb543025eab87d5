/*
 * Chooses the window system's backend and supplies what a platform without one gets. The first
 * call of Platform::current walks a table of test-and-make pairs in order, and the backend it
 * makes is kept for the rest of the run. The defaults below hand the clipboard to Qt, and answer
 * the rest with null or with small objects that cut nothing out and refuse keys.
 */
#include "platform/Platform.h"

#include "platform/QtClipboard.h"
#include "platform/wayland/WaylandPlatform.h"
#include "platform/x11/X11Platform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QWidget>

namespace {

// The test is apart from the making, so asking whether a backend fits builds none.
struct Backend
{
    bool (*runsHere)();
    std::unique_ptr<Platform> (*make)();
};

template <typename Kind> constexpr Backend backend()
{
    // The lambda captures nothing, so it converts to a plain function pointer, and it widens the
    // result to Platform, which the address of make_unique<Kind> would not do.
    return {&Kind::runsHere,
            []() -> std::unique_ptr<Platform> { return std::make_unique<Kind>(); }};
}

// One row per window system; the first that runs here serves, and none serves as Platform's
// defaults.
constexpr Backend kBackends[] = {
    backend<X11Platform>(),
    backend<WaylandPlatform>(),
};

std::unique_ptr<Platform> platformHere()
{
    for (const Backend& candidate : kBackends) {
        if (candidate.runsHere())
            return candidate.make();
    }
    return std::make_unique<Platform>();
}

// Where nothing can be cut: the window keeps its opacity setting, which some platforms show.
class NoWindowShape : public WindowShape
{
public:
    bool cutsOut() const override { return false; }
    void setLook(QWidget& window, qreal opacity, viralon::Colour) override
    {
        if (!qFuzzyCompare(window.windowOpacity(), opacity))
            window.setWindowOpacity(opacity);
    }
    void refresh(QWidget&, const std::function<QImage()>&) override {}
};

// "a, b, c or d"
QString listOfIds(const std::vector<ShortcutAction>& actions)
{
    QString list;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // The last id gets " or ", the ones between a comma. With two ids, i = 1 is already the
        // last: "a or b". One id stands alone, and no actions give an empty text.
        if (i > 0)
            list += i + 1 == actions.size() ? QStringLiteral(" or ") : QStringLiteral(", ");
        list += actions[i].id;
    }
    return list;
}

// Where no key can be grabbed: every bind fails, and says what to do instead.
class NoGlobalShortcuts : public GlobalShortcuts
{
public:
    explicit NoGlobalShortcuts(const std::vector<ShortcutAction>& actions)
        : reason_(QStringLiteral("this desktop lets no program take system-wide shortcuts; bind "
                                 "a desktop shortcut to 'viralon --convert-selection ACTION' (%1) "
                                 "instead")
                      .arg(listOfIds(actions)))
    {
    }

    QString bind(const QString&, const QKeySequence& keys) override
    {
        // Unbinding succeeds, as no key was ever held here.
        return keys.isEmpty() ? QString() : reason_;
    }
    QString check(const QKeySequence& keys) override { return bind({}, keys); }
    QString unavailableReason() const override { return reason_; }

private:
    QString reason_;
};

} // namespace

Platform& Platform::current()
{
    // Destroyed at program exit, so a backend's destructor must not count on objects local to
    // main.
    static const std::unique_ptr<Platform> platform = platformHere();
    return *platform;
}

std::unique_ptr<WindowShape> Platform::windowShape()
{
    return std::make_unique<NoWindowShape>();
}

std::optional<QString> Platform::clipboardText(std::chrono::milliseconds)
{
    // The data stays Qt's and is not kept past this call. Text that is present but empty comes
    // back as an empty string, not as nothing.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText())
        return std::nullopt;
    return data->text();
}

std::unique_ptr<ClipboardCopy> Platform::copyClipboard()
{
    return QtClipboard::copy();
}

bool Platform::serveClipboard(ClipboardContent content, std::function<void()> lost)
{
    return QtClipboard::serve(std::move(content), std::move(lost));
}

bool Platform::holdsClipboard()
{
    return QGuiApplication::clipboard()->ownsClipboard();
}

const ClipboardContent* Platform::servedClipboard()
{
    // Qt holds the data after serveClipboard, so there is no content of our own to point to.
    return nullptr;
}

std::unique_ptr<DesktopInput> Platform::desktopInput()
{
    return nullptr;
}

std::unique_ptr<GlobalShortcuts>
Platform::globalShortcuts(const std::vector<ShortcutAction>& actions)
{
    return std::make_unique<NoGlobalShortcuts>(actions);
}
