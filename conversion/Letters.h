#pragma once

#include "conversion/Script.h"

#include <string>
#include <string_view>

// The case of whole texts, letter by letter, as conversion/Script.h gives each letter's.
namespace viralon::letters {

// UTF-8 text with every letter, or only its first character, as a capital.
std::string capitals(std::string_view text);
std::string firstCapital(std::string_view text);
std::string smallLetters(std::string_view text);

// The same into `out`, which is emptied first: for a caller that keeps one buffer.
void capitals(std::string_view text, std::string& out);
void firstCapital(std::string_view text, std::string& out);
void smallLetters(std::string_view text, std::string& out);

} // namespace viralon::letters
