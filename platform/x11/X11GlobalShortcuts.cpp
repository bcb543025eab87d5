#include "platform/x11/X11GlobalShortcuts.h"

#include "platform/x11/X11KeySyms.h"

#include <algorithm>
#include <cstdlib>

X11GlobalShortcuts::X11GlobalShortcuts(std::shared_ptr<X11Desktop> desktop,
                                       const std::vector<ShortcutAction>& actions)
    : desktop_(std::move(desktop))
{
    for (const ShortcutAction& action : actions)
        grabs_.push_back({action.id, std::nullopt});
    desktop_->connection->listen([this](const xcb_generic_event_t& event) { onEvent(event); });
}

X11GlobalShortcuts::~X11GlobalShortcuts()
{
    for (const Held& held : grabs_) {
        if (held.grab)
            ungrab(*held.grab);
    }
    xcb_flush(desktop_->connection->get());
}

std::optional<X11GlobalShortcuts::Grab> X11GlobalShortcuts::grabOf(const QKeySequence& keys,
                                                                   QString& why) const
{
    const QKeyCombination chord = keys[0];
    const std::optional<KeySym> keysym = X11KeySyms::keysymOf(chord.key());
    const std::optional<std::uint16_t> modifiers =
        X11KeySyms::modifierMaskOf(chord.keyboardModifiers());
    const QString name = keys.toString(QKeySequence::NativeText);
    if (!keysym || !modifiers) {
        why = QStringLiteral("%1 cannot be a system-wide shortcut").arg(name);
        return std::nullopt;
    }
    const std::optional<xcb_keycode_t> key = desktop_->keyboard->keycodeOf(*keysym);
    if (!key) {
        why = QStringLiteral("this keyboard has no key for %1").arg(name);
        return std::nullopt;
    }
    return Grab{*key, *modifiers};
}

std::vector<std::uint16_t> X11GlobalShortcuts::lockCombinations() const
{
    const std::uint16_t locks[] = {XCB_MOD_MASK_LOCK, desktop_->keyboard->numLockMask(),
                                   desktop_->keyboard->scrollLockMask()};
    std::vector<std::uint16_t> combinations{0};
    for (const std::uint16_t lock : locks) {
        if (lock == 0)
            continue;
        const std::size_t count = combinations.size();
        for (std::size_t i = 0; i < count; ++i)
            combinations.push_back(combinations[i] | lock);
    }
    return combinations;
}

QString X11GlobalShortcuts::grab(const Grab& grab, const QKeySequence& keys)
{
    xcb_connection_t* connection = desktop_->connection->get();
    std::vector<xcb_void_cookie_t> cookies;
    for (const std::uint16_t locks : lockCombinations()) {
        cookies.push_back(xcb_grab_key_checked(connection, 1, desktop_->connection->root(),
                                               grab.modifiers | locks, grab.key,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    if (!refused)
        return {};
    ungrab(grab);
    return QStringLiteral("%1 is already taken by another program")
        .arg(keys.toString(QKeySequence::NativeText));
}

void X11GlobalShortcuts::ungrab(const Grab& grab)
{
    for (const std::uint16_t locks : lockCombinations()) {
        xcb_ungrab_key(desktop_->connection->get(), grab.key, desktop_->connection->root(),
                       grab.modifiers | locks);
    }
}

bool X11GlobalShortcuts::isHeld(const Grab& grab) const
{
    return std::ranges::any_of(grabs_, [&](const Held& held) { return held.grab == grab; });
}

QString X11GlobalShortcuts::bind(const QString& action, const QKeySequence& keys)
{
    const auto entry = std::ranges::find(grabs_, action, &Held::action);
    if (entry == grabs_.end())
        return {};
    std::optional<Grab>& held = entry->grab;
    if (held) {
        const Grab old = *held;
        held.reset();
        // Another action may hold the same keys: keep the server's grab for it.
        if (!isHeld(old))
            ungrab(old);
    }
    xcb_flush(desktop_->connection->get());
    if (keys.isEmpty())
        return {};
    QString why;
    const std::optional<Grab> wanted = grabOf(keys, why);
    if (!wanted)
        return why;
    if (!isHeld(*wanted)) {
        if (QString refused = grab(*wanted, keys); !refused.isEmpty())
            return refused;
    }
    held = wanted;
    xcb_flush(desktop_->connection->get());
    return {};
}

QString X11GlobalShortcuts::check(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return {};
    QString why;
    const std::optional<Grab> wanted = grabOf(keys, why);
    if (!wanted)
        return why;
    if (isHeld(*wanted))
        return {};
    QString refused = grab(*wanted, keys);
    if (refused.isEmpty())
        ungrab(*wanted);
    xcb_flush(desktop_->connection->get());
    return refused;
}

void X11GlobalShortcuts::onEvent(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7f) != XCB_KEY_PRESS)
        return;
    const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
    const std::uint16_t ignored = XCB_MOD_MASK_LOCK | desktop_->keyboard->numLockMask() |
                                  desktop_->keyboard->scrollLockMask();
    const Grab pressed{press.detail, static_cast<std::uint16_t>(press.state & ~ignored & 0xff)};
    const auto held = std::ranges::find(grabs_, std::optional(pressed), &Held::grab);
    if (held == grabs_.end())
        return;
    // The passive grab has made the whole keyboard ours until the key goes up: hand it back at
    // once, so the keys the action sends reach the focused window.
    xcb_ungrab_keyboard(desktop_->connection->get(), XCB_CURRENT_TIME);
    xcb_flush(desktop_->connection->get());
    emit activated(held->action);
}
