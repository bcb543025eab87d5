#pragma once

#include <array>
#include <cstdint>

namespace viralon::repair::lookalikes {

// What a character is to the look-alike repair.
enum class Kind : std::uint8_t
{
    // the letters first, in the order of the repair's scripts
    Cyrillic, // a letter of the Cyrillic script (see scriptOf in conversion/Script.h)
    Latin,    // a letter of the Latin script
    Mark,     // a combining mark or a soft hyphen: part of the letter it follows
    Joiner,   // prose punctuation, which words are written between and run into
    Other,    // digits, symbols, letters of other scripts, bytes that are no UTF-8
};

// What else a character is, as bits.
enum Trait : std::uint8_t
{
    kCapital = 1, // a capital letter
    kOpens = 2,   // prose puts it before words: opening brackets and quotes
    kCloses = 4,  // prose puts it after words: stops, commas, closing brackets and quotes
    kStop = 8,    // it ends a sentence: . ! ? …
    kDash = 16,   // a hyphen or a dash
    kQuote = 32,  // a quotation mark, which may open direct speech
};

// Four bytes, to be passed in a register.
struct Character
{
    Kind kind = Kind::Other;
    std::uint8_t traits = 0;
    char16_t lookalike = 0; // the letter of the other script that looks the same, or 0

    bool is(Trait trait) const { return (traits & trait) != 0; }
};
static_assert(sizeof(Character) == 4);

namespace detail {
// Every character up to the end of the Cyrillic blocks, looked up: the repair classifies each
// character of the text.
inline constexpr char32_t kTabled = 0x0530;
extern const std::array<Character, kTabled> kTable;
Character classifyBeyondTable(char32_t codePoint);
} // namespace detail

// A code point, or a malformed byte as utf8::decode gives it.
inline Character classify(char32_t codePoint)
{
    return codePoint < detail::kTabled ? detail::kTable[codePoint]
                                       : detail::classifyBeyondTable(codePoint);
}

// Whether a Cyrillic letter is a Russian word on its own, so that a lone Latin look-alike of it
// in a Russian sentence is taken for it.
bool isRussianOneLetterWord(char32_t letter);

// Whether a Cyrillic capital, before a colon, marks a question or an answer in a dialogue.
bool isRussianDialogueMark(char32_t letter);

} // namespace viralon::repair::lookalikes
