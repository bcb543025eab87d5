// What each tricky character is: where words end for the rule sets, which script a letter is
// of, its case, and whether a keyboard layout types it. The rows sit on the edges of the
// ranges, where two definitions of a letter would part.

#include "conversion/Script.h"
#include "conversion/Utf8.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace viralon;

namespace {

// Expected answers of isEnglishLetter and isRussianLetter, which are narrower than the script:
// U'À' is Latin and U'і' is Cyrillic, yet both rows carry None.
enum class Alphabet
{
    None,
    English,
    Russian,
};

// One row of the table below. The rows fill this aggregate by position, so the order of the fields
// must stay that of the table's columns.
struct CharacterCase
{
    // Also becomes the suffix of the generated test's name, where GoogleTest takes only ASCII
    // letters, digits and underscores and wants no name twice.
    const char* name;
    char32_t c;
    bool word; // belongs to a word for the rule sets
    Script script;
    // Equals c for a small letter and for anything without a case mapping. The test reads a
    // difference from c as "this is a capital", so a wrong value here also changes what is
    // expected of isCapital.
    char32_t small;
    // Equals c when there is no capital to go to: U'ß' and 0x024F stay themselves, while U'ÿ' goes
    // to U'Ÿ', outside the range of its small form.
    char32_t capital;
    Alphabet alphabet; // typed by a keyboard layout as a letter
    bool mark;         // combines with the letter before it
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CharacterCase. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const CharacterCase& c, std::ostream* os)
{
    *os << c.name;
}

class CharacterClass : public ::testing::TestWithParam<CharacterCase>
{
};

// Checks one row against every classifier, so that they cannot drift apart unnoticed. The
// expectations are EXPECT, not ASSERT: a row that breaks several functions reports them all in one
// run. What the table has no column for, namely isLetter, isCapital and letterCase, is derived
// from the other columns.
TEST_P(CharacterClass, isWhatTheRowSays)
{
    const CharacterCase& c = GetParam();
    EXPECT_EQ(c.word, isWordCharacter(c.c));
    EXPECT_EQ(c.script, scriptOf(c.c));
    // Being a letter here means having a known script, which is independent of the word column:
    // U'α' belongs to a word but must not be a letter, and U'ʃ' is a letter but belongs to no
    // word.
    EXPECT_EQ(c.script != Script::Other, isLetter(c.c));
    EXPECT_EQ(c.small, letters::small(c.c));
    EXPECT_EQ(c.capital, letters::capital(c.c));
    // A capital is a character that its small form differs from: U'Z' gives U'z', so true; U'ß'
    // gives itself, so false.
    EXPECT_EQ(c.small != c.c, letters::isCapital(c.c));
    // Comparing two booleans tests both directions: a row with None demands false from this
    // function and from the next one.
    EXPECT_EQ(c.alphabet == Alphabet::English, isEnglishLetter(c.c));
    EXPECT_EQ(c.alphabet == Alphabet::Russian, isRussianLetter(c.c));
    EXPECT_EQ(c.mark, isCombiningMark(c.c));
    // Not being a word character wins over any case, so U'ạ' expects None although it has a
    // capital. A word character that is no capital counts as Small even when it has no case at
    // all, as 0x0482 does. The call to isCapital is itself held to the table by the expectation on
    // it above.
    const LetterCase expectedCase = !c.word                   ? LetterCase::None
                                    : letters::isCapital(c.c) ? LetterCase::Capital
                                                              : LetterCase::Small;
    EXPECT_EQ(expectedCase, letterCase(c.c));
}

constexpr auto kLatin = Script::Latin;
constexpr auto kCyrillic = Script::Cyrillic;
constexpr auto kOther = Script::Other;
constexpr auto kNo = Alphabet::None;
constexpr auto kEn = Alphabet::English;
constexpr auto kRu = Alphabet::Russian;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Script, CharacterClass, ::testing::Values(
    //            name                      character  word   script     small    capital  alphabet mark
    CharacterCase{"smallA",                 U'a',      true,  kLatin,    U'a',    U'A',    kEn, false},
    CharacterCase{"capitalZ",               U'Z',      true,  kLatin,    U'z',    U'Z',    kEn, false},
    CharacterCase{"atBeforeA",              U'@',      false, kOther,    U'@',    U'@',    kNo, false},
    CharacterCase{"bracketAfterZ",          U'[',      false, kOther,    U'[',    U'[',    kNo, false},
    CharacterCase{"graveAccent",            U'`',      false, kOther,    U'`',    U'`',    kNo, false},
    CharacterCase{"braceAfterSmallZ",       U'{',      false, kOther,    U'{',    U'{',    kNo, false},
    CharacterCase{"digitZero",              U'0',      false, kOther,    U'0',    U'0',    kNo, false},
    CharacterCase{"underscore",             U'_',      false, kOther,    U'_',    U'_',    kNo, false},
    CharacterCase{"hyphen",                 U'-',      false, kOther,    U'-',    U'-',    kNo, false},
    CharacterCase{"apostrophe",             U'\'',     false, kOther,    U'\'',   U'\'',   kNo, false},
    CharacterCase{"space",                  U' ',      false, kOther,    U' ',    U' ',    kNo, false},
    CharacterCase{"noBreakSpace",           0x00A0,    false, kOther,    0x00A0,  0x00A0,  kNo, false},
    CharacterCase{"softHyphen",             0x00AD,    false, kOther,    0x00AD,  0x00AD,  kNo, false},
    CharacterCase{"capitalAGrave",          U'À',      true,  kLatin,    U'à',    U'À',    kNo, false},
    CharacterCase{"multiplicationSign",     U'×',      false, kOther,    U'×',    U'×',    kNo, false},
    CharacterCase{"sharpSWithoutCapital",   U'ß',      true,  kLatin,    U'ß',    U'ß',    kNo, false},
    CharacterCase{"divisionSign",           U'÷',      false, kOther,    U'÷',    U'÷',    kNo, false},
    CharacterCase{"smallYDiaeresis",        U'ÿ',      true,  kLatin,    U'ÿ',    U'Ÿ',    kNo, false},
    CharacterCase{"capitalYDiaeresis",      U'Ÿ',      true,  kLatin,    U'ÿ',    U'Ÿ',    kNo, false},
    CharacterCase{"caronCapitalZ",          U'Ž',      true,  kLatin,    U'ž',    U'Ž',    kNo, false},
    CharacterCase{"lastOfExtendedB",        0x024F,    true,  kLatin,    0x024F,  0x024F,  kNo, false},
    CharacterCase{"ipaEshNoWord",           U'ʃ',      false, kLatin,    U'ʃ',    U'ʃ',    kNo, false},
    CharacterCase{"combiningAcute",         0x0301,    false, kOther,    0x0301,  0x0301,  kNo, true},
    CharacterCase{"greekSmallAlpha",        U'α',      true,  kOther,    U'α',    U'Α',    kNo, false},
    CharacterCase{"greekQuestionMark",      0x037E,    true,  kOther,    0x037E,  0x037E,  kNo, false},
    CharacterCase{"cyrillicCapitalA",       U'А',      true,  kCyrillic, U'а',    U'А',    kRu, false},
    CharacterCase{"cyrillicSmallYa",        U'я',      true,  kCyrillic, U'я',    U'Я',    kRu, false},
    CharacterCase{"smallYo",                U'ё',      true,  kCyrillic, U'ё',    U'Ё',    kRu, false},
    CharacterCase{"capitalYo",              U'Ё',      true,  kCyrillic, U'ё',    U'Ё',    kRu, false},
    CharacterCase{"ukrainianI",             U'і',      true,  kCyrillic, U'і',    U'І',    kNo, false},
    CharacterCase{"cyrillicNumeralSign",    0x0482,    true,  kOther,    0x0482,  0x0482,  kNo, false},
    CharacterCase{"cyrillicTitlo",          0x0483,    true,  kOther,    0x0483,  0x0483,  kNo, true},
    CharacterCase{"lastOfCyrillic",         0x052F,    true,  kCyrillic, 0x052F,  0x052E,  kNo, false},
    CharacterCase{"armenianAfterCyrillic",  0x0531,    false, kOther,    0x0531,  0x0531,  kNo, false},
    CharacterCase{"latinAdditionalNoWord",  U'ạ',      false, kLatin,    U'ạ',    U'Ạ',    kNo, false},
    CharacterCase{"enDash",                 U'–',      false, kOther,    U'–',    U'–',    kNo, false},
    CharacterCase{"numeroSign",             U'№',      false, kOther,    U'№',    U'№',    kNo, false},
    CharacterCase{"malformedByte",          utf8::kMalformedBase + 0xFF,
                                                       false, kOther,    utf8::kMalformedBase + 0xFF,
                                                                                  utf8::kMalformedBase + 0xFF,
                                                                                           kNo, false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
