#pragma once

#include "platform/x11/X11Keyboard.h"

#include <QKeyCombination>
// keysym.h picks the sets of keysymdef.h's names we use (XK_MISCELLANY, XK_LATIN1, ...).
#include <X11/keysym.h>

#include <cstdint>
#include <optional>

// X's names for the keys: the keysym of a Qt key and the modifier bits of Qt's modifiers.
namespace X11KeySyms {

std::optional<KeySym> keysymOf(Qt::Key key);
// Shift, Control, Alt and Meta as X's ShiftMask, ControlMask, Mod1Mask and Mod4Mask; nothing
// for a modifier X has no fixed bit for (the keypad's).
std::optional<std::uint16_t> modifierMaskOf(Qt::KeyboardModifiers modifiers);

} // namespace X11KeySyms
