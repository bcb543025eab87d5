#include "platform/x11/X11Keyboard.h"

#include <X11/keysym.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPointer<Reply> owned(Reply* reply)
{
    return ReplyPointer<Reply>(reply, &std::free);
}

} // namespace

X11Keyboard::X11Keyboard(X11Connection& connection)
    : connection_(connection), minKeycode_(xcb_get_setup(connection.get())->min_keycode)
{
    readKeyboardMapping();
    readModifierMapping();
}

void X11Keyboard::readKeyboardMapping()
{
    const xcb_setup_t* setup = xcb_get_setup(connection_.get());
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto reply = owned(xcb_get_keyboard_mapping_reply(
        connection_.get(),
        xcb_get_keyboard_mapping(connection_.get(), setup->min_keycode,
                                 static_cast<std::uint8_t>(count)),
        nullptr));
    if (!reply)
        return;
    keysymsPerKeycode_ = reply->keysyms_per_keycode;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
    keysyms_.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
}

void X11Keyboard::readModifierMapping()
{
    auto reply = owned(xcb_get_modifier_mapping_reply(
        connection_.get(), xcb_get_modifier_mapping(connection_.get()), nullptr));
    modifierKeys_.assign(8, {});
    if (!reply)
        return;
    const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            if (const xcb_keycode_t key = keys[modifier * perModifier + i]; key != 0)
                modifierKeys_[modifier].push_back(key);
        }
    }
    numLockMask_ = maskOf(XK_Num_Lock);
    scrollLockMask_ = maskOf(XK_Scroll_Lock);
}

std::uint16_t X11Keyboard::maskOf(KeySym keysym) const
{
    const std::optional<xcb_keycode_t> key = keycodeOf(keysym);
    if (!key)
        return 0;
    for (std::size_t modifier = 0; modifier < modifierKeys_.size(); ++modifier) {
        if (std::ranges::count(modifierKeys_[modifier], *key) > 0)
            return static_cast<std::uint16_t>(1U << modifier);
    }
    return 0;
}

std::optional<xcb_keycode_t> X11Keyboard::keycodeOf(KeySym keysym) const
{
    if (keysymsPerKeycode_ == 0)
        return std::nullopt;
    const std::size_t keys = keysyms_.size() / keysymsPerKeycode_;
    const int levels = std::min(keysymsPerKeycode_, 2);
    for (int level = 0; level < levels; ++level) {
        for (std::size_t key = 0; key < keys; ++key) {
            if (keysyms_[key * keysymsPerKeycode_ + level] == keysym)
                return static_cast<xcb_keycode_t>(minKeycode_ + key);
        }
    }
    return std::nullopt;
}

std::vector<xcb_keycode_t> X11Keyboard::heldKeys() const
{
    auto reply = owned(
        xcb_query_keymap_reply(connection_.get(), xcb_query_keymap(connection_.get()), nullptr));
    std::vector<xcb_keycode_t> held;
    if (!reply)
        return held;
    for (int key = 8; key < 256; ++key) {
        if ((reply->keys[key / 8] & (1U << (key % 8))) != 0)
            held.push_back(static_cast<xcb_keycode_t>(key));
    }
    return held;
}

void X11Keyboard::press(xcb_keycode_t key)
{
    xcb_test_fake_input(connection_.get(), XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0,
                        0, 0);
}

void X11Keyboard::release(xcb_keycode_t key)
{
    xcb_test_fake_input(connection_.get(), XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_WINDOW_NONE,
                        0, 0, 0);
}

void X11Keyboard::tap(KeySym key, const std::vector<KeySym>& with)
{
    tapRepeatedly(key, with, 1);
}

void X11Keyboard::tapRepeatedly(KeySym key, const std::vector<KeySym>& with, std::size_t times)
{
    std::vector<xcb_keycode_t> modifiers;
    for (const KeySym modifier : with) {
        if (const std::optional<xcb_keycode_t> code = keycodeOf(modifier))
            modifiers.push_back(*code);
    }
    const std::optional<xcb_keycode_t> code = keycodeOf(key);
    if (!code)
        return;
    std::ranges::for_each(modifiers, [&](xcb_keycode_t modifier) { press(modifier); });
    for (std::size_t i = 0; i < times; ++i) {
        press(*code);
        release(*code);
    }
    std::for_each(modifiers.rbegin(), modifiers.rend(),
                  [&](xcb_keycode_t modifier) { release(modifier); });
}

void X11Keyboard::flush()
{
    xcb_flush(connection_.get());
}
