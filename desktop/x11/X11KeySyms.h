#pragma once

#include "desktop/x11/X11Keyboard.h"

#include <QKeyCombination>

#include <cstdint>
#include <optional>

// X's names for the keys: the keysym of a Qt key, the modifier bits of Qt's modifiers, and the
// keysyms the actions type.
namespace X11KeySyms {

inline constexpr KeySym kShiftL = 0xffe1;
inline constexpr KeySym kControlL = 0xffe3;
inline constexpr KeySym kLeft = 0xff51;
inline constexpr KeySym kRight = 0xff53;
inline constexpr KeySym kHome = 0xff50;
inline constexpr KeySym kBackSpace = 0xff08;
inline constexpr KeySym kLowerC = 'c';
inline constexpr KeySym kLowerV = 'v';

std::optional<KeySym> keysymOf(Qt::Key key);
// Shift, Control, Alt and Meta as X's ShiftMask, ControlMask, Mod1Mask and Mod4Mask; nothing
// for a modifier X has no fixed bit for (the keypad's).
std::optional<std::uint16_t> modifierMaskOf(Qt::KeyboardModifiers modifiers);

} // namespace X11KeySyms
