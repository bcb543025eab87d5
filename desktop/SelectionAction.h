#pragma once

#include "modes/Modes.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What a shortcut does to the selected text of the focused application: a mode of the
// catalogue that is also an action, numbered by its place in the menu. The names below are
// for code that picks one out; the actions themselves come from the catalogue.
enum class SelectionAction : unsigned
{
    FixLayout,  // the words typed on the wrong layout; the whole text where none is found
    SwapLayout, // every letter to the other layout's letter on the same key
    ToLatin,    // transliteration with the chosen scheme
    ToCyrillic, // back, with the chosen scheme
};

inline constexpr auto kSelectionActions = [] {
    std::array<SelectionAction, viralon::modes::kActionCount> actions{};
    for (std::size_t place = 0; place < actions.size(); ++place)
        actions[place] = static_cast<SelectionAction>(place);
    return actions;
}();

const viralon::modes::Mode& actionMode(SelectionAction action);
std::string_view actionName(SelectionAction action);
std::optional<SelectionAction> actionNamed(std::string_view name);
// As a menu or the settings show it: "Fix the layout", ...
QString actionTitle(SelectionAction action);
// "fix-layout, swap-layout, to-latin or to-cyrillic", for messages that name them all.
QString actionList();

// Why `scheme` cannot serve the action, in one line: it is unknown, or it has no rules for the
// action's way (the way back of a scheme that converts to Latin only). Empty where it serves,
// and for a known scheme given to an action that takes none.
std::string schemeRefusal(SelectionAction action, std::string_view scheme);
// The same for a scheme the user named for this one action (--scheme, or a request to the
// running instance), where a scheme given to an action that takes none is refused too.
std::string namedSchemeRefusal(SelectionAction action, std::string_view scheme);

// The text converted as the action says; `scheme` names a built-in scheme and serves the two
// transliterations only. An unknown scheme, or one that does not convert back to Cyrillic,
// falls back to the default.
QString convertText(SelectionAction action, const QString& text, std::string_view scheme);
