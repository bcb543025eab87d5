#include "desktop/x11/X11KeySyms.h"

#include <xcb/xproto.h>

#include <array>

namespace X11KeySyms {

namespace {

struct KeyRow
{
    Qt::Key key;
    KeySym keysym;
};

// The keys a shortcut is usually made of, beyond letters, digits, punctuation and F-keys.
constexpr std::array<KeyRow, 26> kNamedKeys{{
    {Qt::Key_Pause, 0xff13},     {Qt::Key_Print, 0xff61},   {Qt::Key_ScrollLock, 0xff14},
    {Qt::Key_Insert, 0xff63},    {Qt::Key_Delete, 0xffff},  {Qt::Key_Home, 0xff50},
    {Qt::Key_End, 0xff57},       {Qt::Key_PageUp, 0xff55},  {Qt::Key_PageDown, 0xff56},
    {Qt::Key_Left, 0xff51},      {Qt::Key_Up, 0xff52},      {Qt::Key_Right, 0xff53},
    {Qt::Key_Down, 0xff54},      {Qt::Key_Escape, 0xff1b},  {Qt::Key_Tab, 0xff09},
    {Qt::Key_Backspace, 0xff08}, {Qt::Key_Return, 0xff0d},  {Qt::Key_Enter, 0xff8d},
    {Qt::Key_Space, 0x0020},     {Qt::Key_Menu, 0xff67},    {Qt::Key_Clear, 0xff0b},
    {Qt::Key_Cancel, 0xff69},    {Qt::Key_Help, 0xff6a},    {Qt::Key_Execute, 0xff62},
    {Qt::Key_SysReq, 0xff15},    {Qt::Key_Backtab, 0xfe20},
}};

struct ModifierRow
{
    Qt::KeyboardModifier modifier;
    std::uint16_t mask;
};

constexpr std::array<ModifierRow, 4> kModifiers{{
    {Qt::ShiftModifier, XCB_MOD_MASK_SHIFT},
    {Qt::ControlModifier, XCB_MOD_MASK_CONTROL},
    {Qt::AltModifier, XCB_MOD_MASK_1},
    {Qt::MetaModifier, XCB_MOD_MASK_4},
}};

} // namespace

std::optional<KeySym> keysymOf(Qt::Key key)
{
    const int code = static_cast<int>(key);
    if (code >= Qt::Key_F1 && code <= Qt::Key_F35)
        return 0xffbe + (code - Qt::Key_F1);
    // Qt names a letter key by its capital, X by its small letter; the rest of printable ASCII
    // is the same in both.
    if (code >= Qt::Key_A && code <= Qt::Key_Z)
        return static_cast<KeySym>(code - Qt::Key_A + 'a');
    if (code > 0x20 && code < 0x7f)
        return static_cast<KeySym>(code);
    for (const KeyRow& row : kNamedKeys) {
        if (row.key == key)
            return row.keysym;
    }
    return std::nullopt;
}

std::optional<std::uint16_t> modifierMaskOf(Qt::KeyboardModifiers modifiers)
{
    std::uint16_t mask = 0;
    for (const ModifierRow& row : kModifiers) {
        if (modifiers.testFlag(row.modifier)) {
            mask |= row.mask;
            modifiers.setFlag(row.modifier, false);
        }
    }
    if (modifiers != Qt::NoModifier)
        return std::nullopt;
    return mask;
}

} // namespace X11KeySyms
