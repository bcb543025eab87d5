// The layout repair's decisions, word by word with the words around, as a table; and that a
// text streamed in pieces, split anywhere, gets the decisions it gets whole.
#include "conversion/repair/LayoutRepair.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using viralon::repair::fixLayout;
using viralon::repair::makeLayoutRepair;

struct Case
{
    const char* name;
    std::string text;
    std::string expected;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

const Case kCases[] = {
    {"twoWrongWordsAmongRightOnes", "Привет, rfr ltkf? Я в Москве", "Привет, как дела? Я в Москве"},
    {"aWholeSentenceWrong", "ghbdtn? rfr ltkf", "привет? как дела"},
    {"shortWordsBetweenWrongOnes", "z yt pyf. xnj ltkfnm", "я не знаю что делать"},
    {"englishTypedOnTheRussianLayout", "руддщ цщкдв", "hello world"},
    {"lettersOnPunctuationKeys", "k.,k. nt,z", "люблю тебя"},
    {"capitalsKeptAsTyped", "Ghbdtn, Vbh", "Привет, Мир"},
    {"allCapitals", "GHBDTN", "ПРИВЕТ"},
    {"rightRussianStays", "Съешь же ещё этих мягких французских булок",
     "Съешь же ещё этих мягких французских булок"},
    {"rightEnglishStays", "The quick brown fox jumps over the lazy dog",
     "The quick brown fox jumps over the lazy dog"},
    {"englishWordsInRussianStay", "Я люблю Linux и Python", "Я люблю Linux и Python"},
    {"urlsStay", "cvjnhb https://example.com/ghbdtn", "смотри https://example.com/ghbdtn"},
    {"mailStays", "gbib ivan.petrov@example.com", "пиши ivan.petrov@example.com"},
    {"pathsStay", "afqk /etc/ghbdtn.conf", "файл /etc/ghbdtn.conf"},
    {"identifiersStay", "ghbdtn_vbh getValue fooBar", "ghbdtn_vbh getValue fooBar"},
    {"wordsWithDigitsStay", "ghbdtn2 mp3 x86", "ghbdtn2 mp3 x86"},
    {"codeStays", "std::vector<int> a->b x == y; => ::", "std::vector<int> a->b x == y; => ::"},
    {"codeInASentenceStays", "Смотри x == y; и f(x, y) или [i] и `ls`",
     "Смотри x == y; и f(x, y) или [i] и `ls`"},
    {"facesStay", "Я написал :D и :-P и B-)", "Я написал :D и :-P и B-)"},
    {"halfOnEachLayout", "Приdtn vbh", "Привет мир"},
    {"wordsSplitByASign", "I don't know, ш'ь sure", "I don't know, i'm sure"},
    {"carriersAtTheEdgesAreLetters", "b[ 'nj ,eltn", "их это будет"},
    // What the window's layout button makes of a line typed on the wrong layout: its few keys
    // that differ from the keyboard's ("," to "Б", "`" to "З", "'" kept) read as the keyboard's.
    {"wordsFromTheWindowsSwap", "ПриветБ мир! оБычный деньБ ЗлкаЮ вщт'е лтщц",
     "Привет, мир! обычный день, ёлка. don't know"},
    {"aCapitalZeAtTheStartStays", "Зал и Зло", "Зал и Зло"},
    {"numbersAndSignsStay", "3.14 100% -- ... !!!", "3.14 100% -- ... !!!"},
    {"blanksAndLinesStay", "  ghbdtn\t\n\nvbh  ", "  привет\t\n\nмир  "},
    {"invalidBytesStay", "\xFF ghbdtn \xC3", "\xFF привет \xC3"},
    {"invalidBytesInASwappedWordStay", "ghbdtn\xFF vbh", "привет\xFF мир"},
    {"empty", "", ""},
    // Capitals whose swap is no Russian word are acronyms and letters' names, kept as typed.
    {"acronymsInRussianStay", "Открой файл PDF, том LVM и цвет RGB в режиме WDM",
     "Открой файл PDF, том LVM и цвет RGB в режиме WDM"},
    {"loneCapitalsInRussianStay", "Ось X и ось Y на графике", "Ось X и ось Y на графике"},
    {"theCopyrightSignStays", "Авторское право (C) 2020", "Авторское право (C) 2020"},
    // A swap needs a margin of its own: the neighbours' language lends it none.
    {"anAcronymLessLikelySwappedStays", "Открой это в IE", "Открой это в IE"},
    // One Latin look-alike in a Russian word is a slip of script, not of layout.
    {"aLookalikeInAWordIsNoLayoutError", "Я испyгалась", "Я испyгалась"},
    {"aLookalikeAtTheStartIsNoLayoutError", "после pелиза", "после pелиза"},
    {"lookalikesInsideWordsAreNoLayoutErrors", "с пpоблемами, это каpта",
     "с пpоблемами, это каpта"},
    // A key at a word's edge read both ways: ";t" is "же", no face.
    {"aLetterOnTheSemicolonKeyStartsAWord", "nfr ;t", "так же"},
    {"halfAWordOnEachLayoutAcrossAnApostrophe", "I don'е know", "I don't know"},
};

class LayoutRepairTable : public ::testing::TestWithParam<Case>
{
};

TEST_P(LayoutRepairTable, repairsOnlyTheWrongWords)
{
    EXPECT_EQ(fixLayout(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Decisions, LayoutRepairTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string longText()
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "Привет, rfr ltkf? Я в Москве, f ns ult? The quick brown fox. руддщ цщкдв\n";
    return text;
}

// Every split of the text, inside words and inside characters too, gives the whole result,
// and the decisions wait for no more than a few words of context.
TEST(LayoutRepairStream, randomSplitsGiveTheWholeResult)
{
    const std::string text = longText();
    const std::string whole = fixLayout(text);
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        auto repair = makeLayoutRepair();
        std::string streamed;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t size = std::min<std::size_t>(1 + random() % 40, text.size() - at);
            streamed += repair->feed(std::string_view(text).substr(at, size));
            at += size;
        }
        streamed += repair->finish();
        ASSERT_EQ(streamed, whole) << "round " << round;
    }
}

TEST(LayoutRepairStream, changesSayWhereAndWhy)
{
    auto repair = makeLayoutRepair();
    repair->keepChanges(true);
    std::string out(repair->feed("Привет, rfr ltkf?"));
    out += repair->finish();
    const auto changes = repair->takeChanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].offset, 14u);
    EXPECT_EQ(changes[0].word, "rfr");
    EXPECT_EQ(changes[0].result, "как");
    EXPECT_NE(changes[0].reason.find("Russian"), std::string::npos) << changes[0].reason;
    EXPECT_EQ(changes[1].word, "ltkf?");
    EXPECT_EQ(changes[1].result, "дела?");
}

// A stretch too long to be a word goes through as it came, whatever it holds.
TEST(LayoutRepairStream, overlongStretchesPassUnchanged)
{
    std::string stretch;
    while (stretch.size() < 1000)
        stretch += "ghbdtn";
    const std::string text = "rfr " + stretch + " ltkf";
    EXPECT_EQ(fixLayout(text), "как " + stretch + " дела");
}

} // namespace
