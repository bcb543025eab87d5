#pragma once

#include <cstdint>

// What a character is: its script, whether it is a letter, its case, and whether it belongs to
// a word. Every part of the program that asks, asks here, so that no two of them drift apart.
// Our own tables: the answers do not depend on the C library's locale.
namespace viralon {

enum class Script : std::uint8_t
{
    Latin,    // ASCII letters, Latin-1 letters, Latin Extended-A and -B, IPA, Extended Additional
    Cyrillic, // the Cyrillic block and its Supplement, but for its numeral sign and marks
    Other,    // digits, signs, marks, letters of other scripts (Greek among them)
};

namespace script {

// The ranges the answers below are made of, so that they can be read side by side.
inline constexpr char32_t kMultiplication = 0x00D7; // × and ÷ sit among the Latin-1 letters
inline constexpr char32_t kDivision = 0x00F7;
inline constexpr char32_t kLatin1LettersFirst = 0x00C0;     // À
inline constexpr char32_t kLatinExtendedBLast = 0x024F;     // ɏ
inline constexpr char32_t kIpaLast = 0x02AF;                // ʯ
inline constexpr char32_t kLatinAdditionalFirst = 0x1E00;   // Ḁ
inline constexpr char32_t kLatinAdditionalLast = 0x1EFF;    // ỿ
inline constexpr char32_t kCombiningMarksFirst = 0x0300;    // the accent of à written apart
inline constexpr char32_t kCombiningMarksLast = 0x036F;     //
inline constexpr char32_t kGreekFirst = 0x0370;             // Ͱ
inline constexpr char32_t kCyrillicFirst = 0x0400;          // Ѐ
inline constexpr char32_t kCyrillicNumeralSign = 0x0482;    // ҂
inline constexpr char32_t kCyrillicMarksFirst = 0x0483;     // the titlo and the like
inline constexpr char32_t kCyrillicMarksLast = 0x0489;      //
inline constexpr char32_t kCyrillicSupplementLast = 0x052F; // ԯ

constexpr bool isAsciiLetter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

constexpr bool isLatin1Sign(char32_t c)
{
    return c == kMultiplication || c == kDivision;
}

} // namespace script

// The script of a letter; Other for anything that is no Latin or Cyrillic letter.
constexpr Script scriptOf(char32_t c)
{
    using namespace script;
    if (isAsciiLetter(c))
        return Script::Latin;
    if (c < kLatin1LettersFirst)
        return Script::Other;
    if ((c <= kIpaLast && !isLatin1Sign(c)) ||
        (c >= kLatinAdditionalFirst && c <= kLatinAdditionalLast))
        return Script::Latin;
    if (c >= kCyrillicFirst && c <= kCyrillicSupplementLast &&
        (c < kCyrillicNumeralSign || c > kCyrillicMarksLast))
        return Script::Cyrillic;
    return Script::Other;
}

// A letter of the Latin or the Cyrillic script.
constexpr bool isLetter(char32_t c)
{
    return scriptOf(c) != Script::Other;
}

// A mark that combines with the letter before it: the combining diacritics and the Cyrillic
// titlo and its kin.
constexpr bool isCombiningMark(char32_t c)
{
    using namespace script;
    return (c >= kCombiningMarksFirst && c <= kCombiningMarksLast) ||
           (c >= kCyrillicMarksFirst && c <= kCyrillicMarksLast);
}

// The letters of the two alphabets the keyboard layouts type: a to z, and а to я with ё.
constexpr bool isEnglishLetter(char32_t c)
{
    return script::isAsciiLetter(c);
}

constexpr bool isRussianLetter(char32_t c)
{
    return (c >= U'а' && c <= U'я') || (c >= U'А' && c <= U'Я') || c == U'ё' || c == U'Ё';
}

// Whether a character belongs to a word for the rule sets: ASCII letters, the Latin letters up
// to Latin Extended-B, and everything of the Greek and Cyrillic blocks (their few signs and
// marks too). Everything else (spaces, punctuation, digits, the underscore, line ends, IPA, the
// combining diacritics) and the ends of the text end a word. Narrower than isLetter in Latin,
// wider in Greek and Cyrillic: which characters the context rules and the capitals of a
// conversion see as a word is part of what each conversion gives.
constexpr bool isWordCharacter(char32_t c)
{
    using namespace script;
    const bool latinLetter =
        c >= kLatin1LettersFirst && c <= kLatinExtendedBLast && !isLatin1Sign(c);
    const bool greekOrCyrillic = c >= kGreekFirst && c <= kCyrillicSupplementLast;
    return isAsciiLetter(c) || latinLetter || greekOrCyrillic;
}

// The case of a character as a neighbour in a conversion: a capital, a small letter, or no
// letter (see isWordCharacter).
enum class LetterCase : std::uint8_t
{
    None,
    Small,
    Capital,
};

} // namespace viralon

// Capital and small letters of the scripts the schemes write and read: Latin (with the
// diacritics of Latin-1, Extended-A, the caron letters of Extended-B and Latin Extended
// Additional), Greek and Cyrillic. Any other character has no case and is its own small and
// capital form.
namespace viralon::letters {

namespace detail {
char32_t smallBeyondAlphabets(char32_t c);
char32_t capitalBeyondAlphabets(char32_t c);
} // namespace detail

// The letters of nearly every text, ASCII and а-я, without a call.
inline char32_t small(char32_t c)
{
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c + 0x20 : c;
    if (c >= U'А' && c <= U'я')
        return c <= U'Я' ? c + 0x20 : c;
    return detail::smallBeyondAlphabets(c);
}

inline char32_t capital(char32_t c)
{
    if (c < 0x80)
        return c >= U'a' && c <= U'z' ? c - 0x20 : c;
    if (c >= U'А' && c <= U'я')
        return c >= U'а' ? c - 0x20 : c;
    return detail::capitalBeyondAlphabets(c);
}

inline bool isCapital(char32_t c)
{
    return small(c) != c;
}

} // namespace viralon::letters

namespace viralon {

inline LetterCase letterCase(char32_t c)
{
    if (!isWordCharacter(c))
        return LetterCase::None;
    return letters::isCapital(c) ? LetterCase::Capital : LetterCase::Small;
}

} // namespace viralon
