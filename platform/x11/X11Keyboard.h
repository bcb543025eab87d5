#pragma once

#include "platform/x11/X11Connection.h"

#include <cstdint>
#include <optional>
#include <vector>

using KeySym = std::uint32_t;

// The keyboard as the X server maps it, and synthetic key presses through XTEST.
class X11Keyboard
{
public:
    explicit X11Keyboard(X11Connection& connection);

    // The key that types `keysym` in the first group without Shift, else with it.
    std::optional<xcb_keycode_t> keycodeOf(KeySym keysym) const;
    // The modifier bits (ShiftMask, ...) of the keys Num Lock and Scroll Lock, which a grab
    // must ignore like Caps Lock; zero where the keyboard has no such key.
    std::uint16_t numLockMask() const { return numLockMask_; }
    std::uint16_t scrollLockMask() const { return scrollLockMask_; }

    // The keys that are down now.
    std::vector<xcb_keycode_t> heldKeys() const;

    // Queues a synthetic press or release; flush() sends what was queued.
    void press(xcb_keycode_t key);
    void release(xcb_keycode_t key);
    // Presses `key` with the modifier keys `with` held, and lets all go.
    void tap(KeySym key, const std::vector<KeySym>& with = {});
    void tapRepeatedly(KeySym key, const std::vector<KeySym>& with, std::size_t times);
    void flush();

private:
    void readKeyboardMapping();
    void readModifierMapping();
    std::uint16_t maskOf(KeySym keysym) const;

    X11Connection& connection_;
    xcb_keycode_t minKeycode_;
    int keysymsPerKeycode_ = 0;
    std::vector<KeySym> keysyms_;
    std::vector<std::vector<xcb_keycode_t>> modifierKeys_; // per modifier bit: its keys
    std::uint16_t numLockMask_ = 0;
    std::uint16_t scrollLockMask_ = 0;
};
