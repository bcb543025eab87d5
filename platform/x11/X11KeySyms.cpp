#include "platform/x11/X11KeySyms.h"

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
    {Qt::Key_Pause, XK_Pause},
    {Qt::Key_Print, XK_Print},
    {Qt::Key_ScrollLock, XK_Scroll_Lock},
    {Qt::Key_Insert, XK_Insert},
    {Qt::Key_Delete, XK_Delete},
    {Qt::Key_Home, XK_Home},
    {Qt::Key_End, XK_End},
    {Qt::Key_PageUp, XK_Page_Up},
    {Qt::Key_PageDown, XK_Page_Down},
    {Qt::Key_Left, XK_Left},
    {Qt::Key_Up, XK_Up},
    {Qt::Key_Right, XK_Right},
    {Qt::Key_Down, XK_Down},
    {Qt::Key_Escape, XK_Escape},
    {Qt::Key_Tab, XK_Tab},
    {Qt::Key_Backspace, XK_BackSpace},
    {Qt::Key_Return, XK_Return},
    {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Space, XK_space},
    {Qt::Key_Menu, XK_Menu},
    {Qt::Key_Clear, XK_Clear},
    {Qt::Key_Cancel, XK_Cancel},
    {Qt::Key_Help, XK_Help},
    {Qt::Key_Execute, XK_Execute},
    {Qt::Key_SysReq, XK_Sys_Req},
    {Qt::Key_Backtab, XK_ISO_Left_Tab},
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
        return XK_F1 + (code - Qt::Key_F1);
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
