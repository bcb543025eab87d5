#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>

// What a shortcut does to the selected text of the focused application. The names are the
// modes of viralon-convert.
enum class SelectionAction
{
    FixLayout,  // the words typed on the wrong layout; the whole text where none is found
    SwapLayout, // every letter to the other layout's letter on the same key
    ToLatin,    // transliteration with the chosen scheme
    ToCyrillic, // back, with the chosen scheme
};

inline constexpr std::array kSelectionActions{SelectionAction::FixLayout,
                                              SelectionAction::SwapLayout, SelectionAction::ToLatin,
                                              SelectionAction::ToCyrillic};

std::string_view actionName(SelectionAction action);
std::optional<SelectionAction> actionNamed(std::string_view name);
// As a menu or the settings show it: "Fix the layout", ...
QString actionTitle(SelectionAction action);

// The text converted as the action says; `scheme` names a built-in scheme and serves the two
// transliterations only. An unknown scheme, or one that does not convert back to Cyrillic,
// falls back to the default.
QString convertText(SelectionAction action, const QString& text, std::string_view scheme);
