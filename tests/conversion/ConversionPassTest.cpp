// The pass as a text field sees it, and the conversions on words and sentences.

#include "conversion/ConversionPass.h"
#include "conversion/StringTextField.h"
#include "tests/support/CodePoints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace viralon;

namespace {

// Records every operation, so the order of the steps shows.
class RecordingField : public TextField
{
public:
    explicit RecordingField(std::string text) : text_(std::move(text)) {}

    // Reading the text is logged as well, although it changes nothing in the field, so a pass that
    // read twice or read after clearing would fail the comparison of the logs.
    std::string text() const override
    {
        log.push_back("text");
        return text_;
    }
    void setText(std::string_view text) override
    {
        // The entry does not hold the text itself; the tests look at text_ for that.
        log.push_back("setText");
        text_.assign(text);
    }
    void clear() override
    {
        log.push_back("clear");
        text_.clear();
    }
    void setFontColour(Colour colour) override
    {
        // The colour goes into the log as a decimal number: clBlue is 0x0000FF and shows as 255,
        // clRed is 0xFF0000 and shows as 16711680.
        log.push_back("setFontColour " + std::to_string(colour.rgb));
    }

    // Mutable because text() is const in the interface and still has to add its entry.
    mutable std::vector<std::string> log;
    // Public so that a test can look at the result without calling text(), which would add an
    // entry to the log.
    std::string text_;
};

// The whole log is compared, not just its parts, so an extra read, a second write or a swapped
// pair of steps fails the test as surely as a missing one.
TEST(ConversionPass, setsTheColourFirstThenReadsClearsAndWritesOnce)
{
    RecordingField field("Привет");
    ConversionPass(field, CyrillicToLatin(), clBlue);
    const std::vector<std::string> expected = {"setFontColour 255", "text", "clear", "setText"};
    EXPECT_EQ(field.log, expected);
    EXPECT_TEXT_EQ("Privet", field.text_);
}

// An empty text still costs a read and a clear, but no setText follows. The colour comes first,
// before the pass has seen that there is nothing to convert.
TEST(ConversionPass, setsTheColourOfAnEmptyFieldAndLeavesItEmpty)
{
    RecordingField field("");
    ConversionPass(field, LatinToCyrillic(), clRed);
    const std::vector<std::string> expected = {"setFontColour 16711680", "text", "clear"};
    EXPECT_EQ(field.log, expected);
    EXPECT_EQ(field.text_, "");
}

// StringTextField reports no colour until one is set, so an empty optional after the pass shows
// that setFontColour was not called.
TEST(ConversionPass, withoutAMarkingColourLeavesTheColourAlone)
{
    StringTextField field("Ghbdtn");
    ConversionPass(field, LayoutSwap(), std::nullopt);
    EXPECT_FALSE(field.fontColour().has_value());
    EXPECT_TEXT_EQ("Привет", field.text());
}

// Where a pass stops, in bytes: at the end of the text, or at the first character that starts
// at or after the bound, a combination that starts before it taken whole.
TEST(RunPass, stopsAtTheEndOrAtTheFirstCharacterFromTheBoundOn)
{
    struct Case
    {
        // The bound, counted in bytes of the input; npos means no bound.
        std::size_t decidedBytes;
        const char* output;
        // Also in bytes of the input, not of the output: the full text stops at 8, while its
        // result "Щи!щ" has only 7 bytes.
        std::size_t stoppedAt;
    };
    // In "Щи!sch" the letter Щ takes bytes 0 and 1, и takes 2 and 3, the exclamation mark is byte
    // 4 and sch fills 5 to 7. Bound 1 falls inside Щ, which began before it, so the pass stops at
    // 2. Bound 5 is where s starts, so sch is left alone; bound 6 lies behind that start, so the
    // combination is taken to its end at 8.
    const Case cases[] = {
        {std::string_view::npos, "Щи!щ", 8},
        {100, "Щи!щ", 8},
        {0, "", 0},
        {1, "Щ", 2},
        {2, "Щ", 2},
        {5, "Щи!", 5},
        {6, "Щи!щ", 8},
    };
    for (const Case& c : cases) {
        const PassResult result = runPass("Щи!sch", LatinToCyrillic(), c.decidedBytes);
        EXPECT_TEXT_EQ(c.output, result.output) << c.decidedBytes;
        EXPECT_EQ(c.stoppedAt, result.stoppedAt) << c.decidedBytes;
    }
    // With the bound left out the pass runs to the end of the text, which for an empty one is byte
    // 0.
    EXPECT_EQ(runPass("", CyrillicToLatin()).stoppedAt, 0u);
}

// The second pass reads "Privet", the result of the first, and turns it back. The field keeps the
// colour of the later pass.
TEST(ConversionPass, convertsPassAfterPass)
{
    StringTextField field("Привет");
    ConversionPass(field, CyrillicToLatin(), clBlue);
    ConversionPass(field, LatinToCyrillic(), clRed);
    EXPECT_TEXT_EQ("Привет", field.text());
    EXPECT_EQ(field.fontColour(), clRed);
}

// The rule set's side of a letter combination: the first group, in the given order, that the
// text after the current character goes on with, and how many characters it uses.
TEST(RuleSetCombinations, theFirstGroupThatTheTextGoesOnWithMatches)
{
    // The second argument starts after the S. In "CHy" the group SCH takes C and H, which makes
    // two extra characters, and the y is left for the next step.
    const RuleSet::Combination* match = LatinToCyrillic().matchCombination(U'S', "CHy");
    ASSERT_NE(match, nullptr);
    EXPECT_TEXT_EQ("Щ", match->output);
    EXPECT_EQ(match->extraCharacters, 2);
    // SCH fails here because H stands where C is needed, so the search goes on to SH.
    match = LatinToCyrillic().matchCombination(U'S', "Hy");
    ASSERT_NE(match, nullptr);
    EXPECT_TEXT_EQ("Ш", match->output);
    EXPECT_EQ(LatinToCyrillic().matchCombination(U'S', "k"), nullptr);
    EXPECT_EQ(LatinToCyrillic().matchCombination(U'S', "C"), nullptr);  // cut short by the end
    EXPECT_EQ(LatinToCyrillic().matchCombination(U'S', "hy"), nullptr); // mixed case
}

// The second swap must start from "Привет", which the first one wrote; a pass working on a
// remembered input would leave "Привет" in the field.
TEST(ConversionPass, convertsAgainWhatTheLastPassGave)
{
    StringTextField field("Ghbdtn");
    ConversionPass(field, LayoutSwap(), std::nullopt);
    ConversionPass(field, LayoutSwap(), std::nullopt);
    EXPECT_TEXT_EQ("Ghbdtn", field.text());
}

struct TextCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // A function instead of a reference, so the table can name a rule set without asking for it
    // before the test runs.
    const RuleSet& (*rules)();
    const char* input;
    const char* output;
};

// GoogleTest finds this overload through the argument's type and prints the name in its messages;
// without it, it would print the bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class Conversion : public ::testing::TestWithParam<TextCase>
{
};

// Each case runs twice, through a text field and through convertText, so the two ways in cannot
// drift apart.
TEST_P(Conversion, givesTheExpectedText)
{
    const TextCase& c = GetParam();
    StringTextField field(c.input);
    ConversionPass(field, c.rules(), std::nullopt);
    EXPECT_TEXT_EQ(c.output, field.text());
    EXPECT_TEXT_EQ(c.output, convertText(c.input, c.rules()));
}

// Groups are taken from the left and must match in case. SHCHI is not SCH at its start, so SH
// gives Ш and CH then gives Ч; "borschh" uses up sch and leaves an h for х; "Tsar" is neither TS
// nor ts, so its letters go one by one to Тс. Characters without a rule pass through, and so do
// malformed bytes, one by one, while the letters beside them are still converted.
const TextCase kCases[] = {
    // Cyrillic to Latin
    {"toLatinGreeting", CyrillicToLatin, "Привет, мир!", "Privet, mir!"},
    {"toLatinCapitalShcha", CyrillicToLatin, "Щука", "SH`uka"},
    {"toLatinSmallShcha", CyrillicToLatin, "щука", "schuka"},
    {"toLatinYoAndSigns", CyrillicToLatin, "Ёжик Объём Семья", "Ejik Ob`em Sem`ya"},
    {"toLatinCapitalsStayCapital", CyrillicToLatin, "ЧАЙ Чай", "CHAI CHai"},
    {"toLatinLeavesLatin", CyrillicToLatin, "Already Latin 123 [x]", "Already Latin 123 [x]"},
    {"toLatinLeavesOtherCodePage", CyrillicToLatin, "і ї є — Ґ", "і ї є — Ґ"},
    {"toLatinLongerOutput", CyrillicToLatin, "щщ", "schsch"},
    // Latin to Cyrillic
    {"toCyrillicGreeting", LatinToCyrillic, "Privet, mir!", "Привет, мир!"},
    {"toCyrillicSchi", LatinToCyrillic, "SCHI schi", "ЩИ щи"},
    {"toCyrillicSchAtEnd", LatinToCyrillic, "vesch", "вещ"},
    {"toCyrillicShAtEnd", LatinToCyrillic, "SH", "Ш"},
    {"toCyrillicSAtEnd", LatinToCyrillic, "les", "лес"},
    {"toCyrillicScAtEnd", LatinToCyrillic, "sc", "сц"},
    {"toCyrillicShchi", LatinToCyrillic, "SHCHI", "ШЧИ"},
    {"toCyrillicTsar", LatinToCyrillic, "TSAR tsar Tsar", "ЦАР цар Тсар"},
    {"toCyrillicMixedCase", LatinToCyrillic, "Shum sHum", "Схум сХум"},
    {"toCyrillicYuan", LatinToCyrillic, "YUAN yuan", "ЮАН юан"},
    {"toCyrillicBorschh", LatinToCyrillic, "borschh", "борщх"},
    {"toCyrillicYa", LatinToCyrillic, "Ya YAMA", "Ыа ЯМА"},
    {"toCyrillicSoftSign", LatinToCyrillic, "Sem`ya Ob`em OB`EM", "Семья Обьем ОБьЕМ"},
    {"toCyrillicApostropheStays", LatinToCyrillic, "Sem'ya", "Сем'я"},
    {"toCyrillicLoneC", LatinToCyrillic, "Cirk cirk", "Цирк цирк"},
    {"toCyrillicLeavesCyrillic", LatinToCyrillic, "Ёж ёж 42", "Ёж ёж 42"},
    {"toCyrillicShorterOutput", LatinToCyrillic, "schSCH", "щЩ"},
    // Keyboard layout
    {"swapGreeting", LayoutSwap, "Ghbdtn", "Привет"},
    {"swapBack", LayoutSwap, "Привет", "Ghbdtn"},
    {"swapQuestion", LayoutSwap, "ghbdtn? rfr ltkf", "привет? как дела"},
    {"swapCommaIsCapital", LayoutSwap, "Ghbdtn, vbh!", "ПриветБ мир!"},
    {"swapMixed", LayoutSwap, "Мир Peace", "Vbh Зуфсу"},
    {"swapFullStopAtEnd", LayoutSwap, "Ghbdtn.", "ПриветЮ"},
    {"swapLeavesUnnamed", LayoutSwap, "Ё'\"<>:{}?~0 9", "Ё'\"<>:{}?~0 9"},
    // Characters outside every table
    {"emojiAndCjk", CyrillicToLatin, "😀 漢字 ∑", "😀 漢字 ∑"},
    {"malformedBytes", LatinToCyrillic, "a\xFF\xC0\x80s\xE2\x82h", "а\xFF\xC0\x80с\xE2\x82х"},
    {"empty", CyrillicToLatin, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Texts, Conversion, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Transliterating and converting back does not restore every word.
TEST(RoundTrip, losesWhatTheLatinFormCannotTell)
{
    // Щука becomes "SH`uka", which reads back as Ш, ь and у. In "otsyuda" the т and с have merged
    // into ts, which gives ц, and "schast`e" starts with the group for щ. Й and И share I, Э and Е
    // share E, and both signs share the grave accent, so only one of each can come back.
    const std::pair<const char*, const char*> cases[] = {
        {"Щука", "Шьука"},   {"Йод", "Иод"},
        {"Эхо", "Ехо"},      {"Объём", "Обьем"},
        {"отсюда", "оцюда"}, {"счастье", "щастье"},
        {"юань", "юань"},    {"Привет, мир!", "Привет, мир!"},
    };
    for (const auto& [word, back] : cases) {
        EXPECT_TEXT_EQ(back, convertText(convertText(word, CyrillicToLatin()), LatinToCyrillic()))
            << word;
    }
}

TEST(RoundTrip, swappingTwiceRestoresAllButTenCharacters)
{
    // Characters that return to themselves after two swaps, either through a partner or because
    // the layout leaves them alone, as it does with the quotes, the angle brackets and Ё.
    const std::string all = "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm[];,.'<>:{}?~\"0"
                            "ЙЦУКЕНГШЩЗФЫВАПРОЛДЯЧСМИТЬЁйцукенгшщзфывапролдячсмить ";
    EXPECT_TEXT_EQ(all, convertText(convertText(all, LayoutSwap()), LayoutSwap()));

    // These go out by a key that leads back elsewhere. Both Х and х give [, which gives only х; б
    // gives a comma, which gives Б; a slash gives a full stop and that gives Ю. Э stops at the
    // double quote, which has no rule of its own.
    const std::pair<const char*, const char*> changed[] = {
        {"/", "Ю"}, {"`", "P"}, {"ё", "`"}, {"э", "З"}, {"б", "Б"},
        {"ю", "Ю"}, {"Х", "х"}, {"Ъ", "ъ"}, {"Ж", "ж"}, {"Э", "\""},
    };
    for (const auto& [character, twice] : changed) {
        EXPECT_TEXT_EQ(twice, convertText(convertText(character, LayoutSwap()), LayoutSwap()));
    }
}

} // namespace
