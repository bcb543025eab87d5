#include "conversion/repair/Lookalikes.h"

#include "conversion/Script.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace viralon::repair::lookalikes {

namespace {

struct Pair
{
    char32_t cyrillic;
    char32_t latin;
};

// Letters of the Russian alphabet and ASCII letters that look the same in common fonts (serif
// and sans alike), so that one typed for the other goes unnoticed by the eye and breaks every
// search. Capitals and small letters are separate rows: a pair of capitals says nothing of
// the small letters. Left out on purpose, as told apart by a reader:
//   У / Y   the Cyrillic capital's arm curves down to the left, the Latin one stands on a stem
//   к / k   the Latin k rises above the small letters, the Cyrillic к does not
//   м / m, т / m, и / u, п / n, ь / b, г / r, в / b, н / h, т / t
//           alike only in some italics or handwriting
//   ё / ë, Ё / Ë   ë is no ASCII letter
//   З / 3, О / 0, Ч / 4, б / 6   digits are no letters: numbers are left as they are
//   і / i, ј / j, ѕ / s, һ / h   no letters of the Russian alphabet
constexpr Pair kLookalikes[] = {
    {U'А', U'A'}, // U+0410 U+0041
    {U'В', U'B'}, // U+0412 U+0042
    {U'Е', U'E'}, // U+0415 U+0045
    {U'К', U'K'}, // U+041A U+004B
    {U'М', U'M'}, // U+041C U+004D
    {U'Н', U'H'}, // U+041D U+0048
    {U'О', U'O'}, // U+041E U+004F
    {U'Р', U'P'}, // U+0420 U+0050
    {U'С', U'C'}, // U+0421 U+0043
    {U'Т', U'T'}, // U+0422 U+0054
    {U'Х', U'X'}, // U+0425 U+0058
    {U'а', U'a'}, // U+0430 U+0061
    {U'е', U'e'}, // U+0435 U+0065
    {U'о', U'o'}, // U+043E U+006F
    {U'р', U'p'}, // U+0440 U+0070
    {U'с', U'c'}, // U+0441 U+0063
    {U'у', U'y'}, // U+0443 U+0079
    {U'х', U'x'}, // U+0445 U+0078
};

// Russian words of one letter that have a Latin look-alike. A lone x or M in a Russian
// sentence is more likely a variable, a point or a grade than a mistyped word, and stays.
constexpr char32_t kRussianOneLetterWords[] = {
    U'а', // but
    U'А', //
    U'В', // in (the small в has no look-alike)
    U'К', // to (likewise)
    U'о', // about
    U'О', //
    U'с', // with
    U'С', //
    U'у', // at (the capital У has no look-alike)
};

// Letters that mark a question and its answer in a Russian dialogue ("В: ... О: ..."). Other
// letters before a colon are taken for drives ("C:").
constexpr char32_t kRussianDialogueMarks[] = {
    U'В', // вопрос
    U'О', // ответ
};

// Punctuation that prose puts before words, after them and between them; a word in a sentence
// sees its neighbours across it. Anything else (digits, +, #, /, @, _, ...) belongs to codes,
// numbers and formulas, where a letter says nothing of the words around.
constexpr char32_t kOpening[] = {
    U'(', U'[', U'"', U'\'', U'«', U'„', U'“', U'‘', U'‹',
};
constexpr char32_t kClosing[] = {
    U'.', U',', U';', U'!', U'?', U')', U']', U'"', U'\'', U'»', U'“', U'”', U'’', U'…', U'›',
};
constexpr char32_t kStops[] = {
    U'.',
    U'!',
    U'?',
    U'…',
};
constexpr char32_t kQuotes[] = {
    U'"', U'\'', U'«', U'»', U'„', U'“', U'”', U'‘', U'’', U'‹', U'›',
};
constexpr char32_t kDashes[] = {
    U'-',
    U'‐',
    U'–',
    U'—',
};
// A colon ends words in prose too, but it also follows a drive letter ("C:") and starts a
// smiley (":O"): a lone letter next to one is taken for neither.
constexpr char32_t kColon = U':';

template <std::size_t size> constexpr bool holds(const char32_t (&set)[size], char32_t c)
{
    return std::find(std::begin(set), std::end(set), c) != std::end(set);
}

std::uint8_t punctuationTraits(char32_t c)
{
    return (holds(kOpening, c) ? kOpens : 0) | (holds(kClosing, c) ? kCloses : 0) |
           (holds(kStops, c) ? kStop : 0) | (holds(kDashes, c) ? kDash : 0) |
           (holds(kQuotes, c) ? kQuote : 0);
}

constexpr char32_t kCyrillicFirst = script::kCyrillicFirst;
constexpr char32_t kCyrillicLast = script::kCyrillicSupplementLast;

constexpr auto kLatinForCyrillic = [] {
    std::array<char32_t, kCyrillicLast - kCyrillicFirst + 1> table{};
    for (const Pair& pair : kLookalikes)
        table[pair.cyrillic - kCyrillicFirst] = pair.latin;
    return table;
}();

// A soft hyphen, like a combining mark, belongs to the letter it follows.
constexpr char32_t kSoftHyphen = 0x00AD;

char16_t cyrillicFor(char32_t latin)
{
    for (const Pair& pair : kLookalikes) {
        if (pair.latin == latin)
            return static_cast<char16_t>(pair.cyrillic);
    }
    return 0;
}

std::uint8_t capitalTrait(bool capital)
{
    return capital ? kCapital : 0;
}

Character classifyOne(char32_t codePoint)
{
    switch (scriptOf(codePoint)) {
    case Script::Latin:
        return {.kind = Kind::Latin,
                .traits = capitalTrait(letters::isCapital(codePoint)),
                .lookalike = cyrillicFor(codePoint)};
    case Script::Cyrillic:
        return {.kind = Kind::Cyrillic,
                .traits = capitalTrait(letters::isCapital(codePoint)),
                .lookalike = static_cast<char16_t>(kLatinForCyrillic[codePoint - kCyrillicFirst])};
    case Script::Other:
        break;
    }
    if (isCombiningMark(codePoint) || codePoint == kSoftHyphen)
        return {.kind = Kind::Mark};
    if (const std::uint8_t traits = punctuationTraits(codePoint);
        traits != 0 || codePoint == kColon)
        return {.kind = Kind::Joiner, .traits = traits};
    return {.kind = Kind::Other};
}

} // namespace

namespace detail {

// Filled at start-up rather than at compile time: the case table is no constexpr.
const std::array<Character, kTabled> kTable = [] {
    std::array<Character, kTabled> table{};
    for (char32_t c = 0; c < kTabled; ++c)
        table[c] = classifyOne(c);
    return table;
}();

Character classifyBeyondTable(char32_t codePoint)
{
    return classifyOne(codePoint);
}

} // namespace detail

bool isRussianOneLetterWord(char32_t letter)
{
    return holds(kRussianOneLetterWords, letter);
}

bool isRussianDialogueMark(char32_t letter)
{
    return holds(kRussianDialogueMarks, letter);
}

} // namespace viralon::repair::lookalikes
