// The look-alike repair's decisions as a table, the reasons it gives, and two properties: it
// changes nothing but look-alike letters, and a text streamed in pieces split anywhere gets
// the decisions it gets whole.
//
// Latin and Cyrillic look-alikes cannot be told apart on the page, so the texts here mark the
// letters typed in the wrong script: "{а}" in a Russian word is the Latin a, "{o}" in an
// English one the Cyrillic о. Inside the braces is the letter as it should be. Letters outside
// braces are of the script they look (Russian words Cyrillic, English words ASCII).

#include "conversion/repair/LookalikeRepair.h"
#include "conversion/Utf8.h"
#include "conversion/repair/LayoutRuns.h"
#include "tests/support/CodePoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using viralon::repair::Change;
using viralon::repair::fixLookalikes;
using viralon::repair::makeLookalikeRepair;

// The pairs a reader takes for one letter, as this test knows them, each way.
const std::map<char32_t, char32_t>& lookalikes()
{
    static const std::map<char32_t, char32_t> pairs = [] {
        const std::u32string cyrillic = U"АВЕКМНОРСТХаеорсух";
        const std::u32string latin = U"ABEKMHOPCTXaeopcyx";
        std::map<char32_t, char32_t> both;
        for (std::size_t i = 0; i < cyrillic.size(); ++i) {
            both[cyrillic[i]] = latin[i];
            both[latin[i]] = cyrillic[i];
        }
        return both;
    }();
    return pairs;
}

std::u32string decoded(std::string_view utf8)
{
    return viralon::repair::decode(utf8);
}

// The text with each braced letter replaced by its look-alike of the other script.
std::string typed(std::string_view marked)
{
    std::string out;
    for (std::size_t at = 0; at < marked.size(); ++at) {
        if (marked[at] != '{') {
            out += marked[at];
            continue;
        }
        const std::size_t close = marked.find('}', at);
        const std::u32string letter = decoded(marked.substr(at + 1, close - at - 1));
        const auto pair = lookalikes().find(letter.empty() ? 0 : letter.front());
        if (letter.size() != 1 || pair == lookalikes().end()) {
            ADD_FAILURE() << "no look-alike in the braces: " << marked;
            return {};
        }
        viralon::utf8::append(out, pair->second);
        at = close;
    }
    return out;
}

struct Case
{
    const char* name;
    const char* text;     // marked as typed(...) reads it
    const char* expected; // likewise
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

const Case kDecisions[] = {
    // Letters of the other script inside a word that can only be read one way.
    {"latinLettersInARussianWord", "{А}н{а}п{а}", "Анапа"},
    {"russianLettersInALatinWord", "M{o}sc{o}w", "Moscow"},
    {"halfOnEachLayout", "{c}{e}ntr", "centr"},
    {"capitalsStayCapitals", "{М}осква и {Т}ула", "Москва и Тула"},
    {"allCapitalsByTheLettersThatTellThem", "ВНИМ{А}НИЕ, HELL{O} W{O}RLD", "ВНИМАНИЕ, HELLO WORLD"},
    {"allLookAlikesByTheMoreLetters", "МОСКВ{А} {Т}ОРТ {C}OMA", "МОСКВА ТОРТ COMA"},
    {"romanNumeralsFromCyrillicLetters", "{X}{X}I век, {X}I{X}-й съезд", "XXI век, XIX-й съезд"},
    // Either script could be meant: the words around say which.
    {"twoLettersInARussianSentence", "{Н}е знаю", "Не знаю"},
    {"twoLettersInAnEnglishSentence", "T{o} be", "To be"},
    {"loneLatinLetterThatIsARussianWord", "пришёл {с} другом, {а} потом",
     "пришёл с другом, а потом"},
    {"loneLatinCapitalWhereACapitalStarts", "Ушёл. {В} лесу\n{К} ноге, «{А} ты?» СЛОВО {В} ДЕЛО",
     "Ушёл. В лесу\nК ноге, «А ты?» СЛОВО В ДЕЛО"},
    {"loneCyrillicLetterInAnEnglishSentence", "this is {a} book, {A} man", "this is a book, A man"},
    {"initialAmongRussianWords", "писал {В}. Иванов", "писал В. Иванов"},
    {"letterInsideAnAbbreviation", "т.{е}. так, p-n-{p}", "т.е. так, p-n-p"},
    {"dialogueMarkBeforeAColon", "Как дела? {О}: хорошо", "Как дела? О: хорошо"},
    // Left as they are.
    {"wordsOfOneScript", "Привет, мир! Hello, world. ТОР TOP СО со",
     "Привет, мир! Hello, world. ТОР TOP СО со"},
    {"shortWordsAndCodes", "OK CO2 Т-34 iPhone XXI ХХ x86", "OK CO2 Т-34 iPhone XXI ХХ x86"},
    {"abbreviationBeforeARussianEnding", "HTTP-запрос, PC-шник и Москва-{С}ити",
     "HTTP-запрос, PC-шник и Москва-Сити"},
    {"mixedWordWithLettersOnlyEachScriptHas", "iPhoneовский", "iPhoneовский"},
    {"tieWithNothingAround", "{Н}е", "{Н}е"},
    {"tieNextToDigits", "выбросы С{О}2 растут", "выбросы С{О}2 растут"},
    {"wordsAroundDisagree", "Plug {с}о Москвой", "Plug {с}о Москвой"},
    {"latinLettersMeantAsSuch", "если x больше нуля, витамины A, B и C, точки A и B, диск C: полон",
     "если x больше нуля, витамины A, B и C, точки A и B, диск C: полон"},
    {"latinLetterInCodeAndFormulas", "на C++ и Java, 3 x 4, (c) 2020 Компания",
     "на C++ и Java, 3 x 4, (c) 2020 Компания"},
    {"latinLetterThatIsNoRussianWord", "пришёл {х} другом", "пришёл {х} другом"},
    // Everything around the letters stays, byte for byte.
    {"punctuationStays", "«{А}н{а}п{а}», (с{о}к)!", "«Анапа», (сок)!"},
    {"combiningMarkStaysOnItsLetter", "з{а}\u0301мок", "за\u0301мок"},
    {"blanksStay", "  {А}н{а}п{а}\t\n\nс{о}к  ", "  Анапа\t\n\nсок  "},
    {"invalidUtf8Stays", "\xFF{А}н{а}п{а}\xC0 с\xD0 \xE2\x82",
     "\xFF"
     "Анапа\xC0 с\xD0 \xE2\x82"},
    {"empty", "", ""},
};

class LookalikeDecisions : public ::testing::TestWithParam<Case>
{
};

TEST_P(LookalikeDecisions, replaceOnlyTheLettersOfTheOtherScript)
{
    EXPECT_TEXT_EQ(typed(GetParam().expected), fixLookalikes(typed(GetParam().text)));
}

INSTANTIATE_TEST_SUITE_P(Table, LookalikeDecisions, ::testing::ValuesIn(kDecisions),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<Change> changesOf(std::string_view text)
{
    auto repair = makeLookalikeRepair();
    repair->keepChanges(true);
    repair->feed(text);
    repair->finish();
    return repair->takeChanges();
}

struct ReasonCase
{
    const char* name;
    const char* text;
    std::uint64_t offset;
    const char* word;
    const char* result;
    const char* reason;
};

void PrintTo(const ReasonCase& c, std::ostream* out)
{
    *out << c.name;
}

const ReasonCase kReasons[] = {
    {"moreLettersOfOneScript", "сначала с{о}к", 15, "с{о}к", "сок",
     "cyrillic 2, latin 1 look-alike"},
    {"towardsLatin", "M{o}sc{o}w", 0, "M{o}sc{o}w", "Moscow", "latin 4, cyrillic 2 look-alikes"},
    {"onlyOneScriptReadsIt", "{А}н{а}п{а}", 0, "{А}н{а}п{а}", "Анапа",
     "cyrillic 2, latin 3 look-alikes; н has no latin look-alike"},
    {"wordsAroundSayIt", "{Н}е знаю", 0, "{Н}е", "Не",
     "cyrillic 1, latin 1 look-alike; the words around are cyrillic"},
    {"loneLetter", "is {a} book", 3, "{a}", "a",
     "latin 0, cyrillic 1 look-alike; the words around are latin"},
};

class LookalikeReasons : public ::testing::TestWithParam<ReasonCase>
{
};

TEST_P(LookalikeReasons, nameTheCountsThatDecided)
{
    const ReasonCase& c = GetParam();
    const std::vector<Change> changes = changesOf(typed(c.text));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].offset, c.offset);
    EXPECT_TEXT_EQ(typed(c.word), changes[0].word);
    EXPECT_TEXT_EQ(typed(c.result), changes[0].result);
    EXPECT_EQ(changes[0].reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(Table, LookalikeReasons, ::testing::ValuesIn(kReasons),
                         [](const auto& info) { return std::string(info.param.name); });

// Code points and malformed bytes alike, as decoded gives them.
std::string encoded(const std::u32string& text)
{
    return viralon::repair::encode(text);
}

// Words, signs and broken bytes in random order, a third of them with a letter swapped for its
// look-alike, so that every kind of decision comes up, at every distance from the others.
std::string randomText(std::mt19937& random, std::size_t pieces)
{
    static const std::vector<std::string> kPieces = {
        "Анапа", "сок",  "Москва", "ТОРТ",  "не", "со",    "с",           "а",           "у",
        "В",     "т.е.", "Hello",  "world", "a",  "A",     "OK",          "XXI",         "CO2",
        "x",     "C++",  "C:",     "(c)",   "B.", "42",    "—",           "«по»",        "iPhone",
        "\xFF",  "\xD0", "😀",      "...",   "\n", "Ушёл.", "HTTP-запрос", "за\u0301мок",
    };
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        std::u32string piece = decoded(kPieces[random() % kPieces.size()]);
        if (random() % 3 == 0) {
            char32_t& letter = piece[random() % piece.size()];
            if (const auto pair = lookalikes().find(letter); pair != lookalikes().end())
                letter = pair->second;
        }
        text += encoded(piece);
        text += random() % 6 == 0 ? "  " : " ";
    }
    return text;
}

TEST(LookalikeChanges, touchNothingButLookAlikeLettersOfTheWordsTheyName)
{
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round) {
        const std::string text = randomText(random, 300);
        const std::string whole = fixLookalikes(text);
        const std::vector<Change> changes = changesOf(text);
        std::string rebuilt;
        std::uint64_t copied = 0;
        for (const Change& change : changes) {
            ASSERT_GE(change.offset, copied);
            ASSERT_EQ(text.substr(change.offset, change.word.size()), change.word);
            const std::u32string before = decoded(change.word);
            const std::u32string after = decoded(change.result);
            ASSERT_EQ(before.size(), after.size()) << change.word;
            for (std::size_t i = 0; i < before.size(); ++i) {
                if (before[i] != after[i]) {
                    ASSERT_TRUE(lookalikes().contains(before[i])) << change.word;
                    EXPECT_EQ(lookalikes().at(before[i]), after[i]) << change.word;
                }
            }
            rebuilt.append(text, copied, change.offset - copied);
            rebuilt += change.result;
            copied = change.offset + change.word.size();
        }
        rebuilt.append(text, copied);
        ASSERT_EQ(rebuilt, whole);
    }
}

std::string repairedInPieces(std::string_view text, const std::vector<std::size_t>& cuts,
                             std::vector<Change>& changes)
{
    auto repair = makeLookalikeRepair();
    repair->keepChanges(true);
    std::string out;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        out += repair->feed(text.substr(from, cut - from));
        from = cut;
    }
    out += repair->feed(text.substr(from));
    out += repair->finish();
    changes = repair->takeChanges();
    return out;
}

bool sameChanges(const std::vector<Change>& a, const std::vector<Change>& b)
{
    return std::ranges::equal(a, b, [](const Change& x, const Change& y) {
        return x.offset == y.offset && x.word == y.word && x.result == y.result &&
               x.reason == y.reason;
    });
}

// Long enough that the decisions are made in many rounds, with the words they look at on
// either side of a round's end; cut inside words and inside characters too.
TEST(LookalikeStream, randomSplitsGiveTheWholeResult)
{
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round) {
        const std::string text = randomText(random, 600);
        std::vector<Change> wholeChanges;
        const std::string whole = repairedInPieces(text, {}, wholeChanges);
        ASSERT_FALSE(wholeChanges.empty());
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at < text.size(); at += 1 + random() % 40)
            cuts.push_back(at);
        std::vector<Change> changes;
        EXPECT_EQ(repairedInPieces(text, cuts, changes), whole);
        EXPECT_TRUE(sameChanges(changes, wholeChanges));
    }
}

TEST(LookalikeStream, byteByByteGivesTheWholeResult)
{
    std::mt19937 random(3);
    const std::string text = randomText(random, 400);
    std::vector<std::size_t> cuts;
    for (std::size_t at = 1; at < text.size(); ++at)
        cuts.push_back(at);
    std::vector<Change> changes;
    EXPECT_EQ(repairedInPieces(text, cuts, changes), fixLookalikes(text));
}

// The repair keeps nothing of one text for the next: a Russian word at the end of one says
// nothing of a word at the start of the next.
TEST(LookalikeStream, aFinishedTextLeavesNothingForTheNext)
{
    auto repair = makeLookalikeRepair();
    std::string first(repair->feed(typed("Москва")));
    first += repair->finish();
    std::string second(repair->feed(typed("T{o}")));
    second += repair->finish();
    EXPECT_TEXT_EQ(typed("T{o}"), second);
    EXPECT_TEXT_EQ(typed("Москва То"), fixLookalikes(typed("Москва T{o}")));
}

} // namespace
