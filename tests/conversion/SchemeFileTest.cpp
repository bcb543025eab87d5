// A user's scheme file: read in the iuliia schema format, or refused with a message that names
// the file and what is wrong with it.

#include "conversion/schemes/SchemeFile.h"
#include "conversion/ConversionPass.h"
#include "conversion/Letters.h"
#include "conversion/Utf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace viralon;

namespace {

// Every key the format has, context rules of each kind among them.
const char* const kGoodFile = R"json({
  "name": "mine",
  "aliases": ["my_own"],
  "description": "My own table (2026)",
  "url": "https://example.org/mine",
  "comments": ["one comment"],
  "mapping": {"а": "a", "б": "b", "и": "i", "й": "j", "е": "e", "ь": "", "щ": "shch"},
  "prev_mapping": {"е": "je", "ье": "je"},
  "next_mapping": {"ьа": "'", "б": "p"},
  "ending_mapping": {"ий": "y"},
  "samples": [["Еба", "Jeba"]]
})json";

TEST(SchemeFile, readsEveryKindOfRule)
{
    const Scheme scheme = readScheme(kGoodFile, "mine.json");
    EXPECT_EQ(scheme.name(), "mine");
    EXPECT_EQ(scheme.description(), "My own table (2026)");
    ASSERT_EQ(scheme.samples().size(), 1u);
    const RuleSet& rules = scheme.toLatin();
    EXPECT_EQ(convertText("еба ЕБ", rules), "jeba JEP");             // start of a word; б last
    EXPECT_EQ(convertText("бье ьа", rules), "bje 'a");               // after ь; ь before а
    EXPECT_EQ(convertText("бабий БАБИЙ ий", rules), "baby BABY ij"); // no letter before ий
    EXPECT_EQ(convertText("Щи ЩИ", rules), "Shchi SHCHI");
    EXPECT_EQ(convertText("a ж", rules), "a ж"); // characters no rule names stay
}

TEST(SchemeFile, takesNullTablesAndNoOptionalKeys)
{
    const Scheme scheme = readScheme(
        R"({"mapping": {"ж": "zh"}, "prev_mapping": null, "next_mapping": null,
            "ending_mapping": null})",
        "plain.json");
    EXPECT_EQ(convertText("Жук", scheme.toLatin()), "Zhук");
}

struct BadFile
{
    const char* name;
    const char* text;
    const char* said; // the message, after "bad.json: "
};

void PrintTo(const BadFile& c, std::ostream* os)
{
    *os << c.name;
}

class BadSchemeFile : public ::testing::TestWithParam<BadFile>
{
};

TEST_P(BadSchemeFile, isRefusedWithTheFileAndTheFault)
{
    try {
        readScheme(GetParam().text, "bad.json");
        FAIL() << "read without complaint";
    } catch (const SchemeError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("bad.json: ", 0), 0u) << message;
        EXPECT_NE(message.find(GetParam().said), std::string::npos) << message;
    }
}

const BadFile kBadFiles[] = {
    {"malformedJson", "{\n  \"mapping\": {\n    \"а\": \"a\",\n  }\n}", "line 4"},
    {"notAnObject", "[1, 2]", "not a JSON object"},
    {"empty", "", "malformed JSON"},
    {"unknownKey", R"({"mapping": {}, "maping": {}})", "unknown key \"maping\""},
    {"noMapping", R"({"name": "x"})", "no \"mapping\""},
    {"emptyKey", R"({"mapping": {"": "x"}})", "\"mapping\" has a rule with an empty key"},
    {"emptyEndingKey", R"({"mapping": {}, "ending_mapping": {"": "y"}})",
     "\"ending_mapping\" has a rule with an empty key"},
    {"longLetterKey", R"({"mapping": {"аб": "ab"}})", "the key \"аб\" is not one character"},
    {"longNeighbourKey", R"({"mapping": {}, "prev_mapping": {"абв": "x"}})",
     "\"prev_mapping\": the key \"абв\" has more than two characters"},
    {"valueNotAString", R"({"mapping": {"а": 1}})", "the value of \"а\" is not a string"},
    {"tableNotAnObject", R"({"mapping": {}, "next_mapping": ["a"]})",
     "\"next_mapping\" is not an object"},
    {"nameNotAString", R"({"mapping": {}, "name": 5})", "\"name\" is not a string"},
    {"badSamples", R"({"mapping": {}, "samples": [["only one"]]})", "\"samples\" is not a list"},
    // A key named twice: the file says two things, and neither may be dropped without a word.
    {"sameLetterTwice", R"({"mapping": {"ж": "zh", "Ж": "ZH"}})",
     R"(line 1, column 25: "mapping": the key "Ж" (U+0416) is named twice, first as "ж" (U+0436) on line 1)"},
    {"sameKeyTwice", "{\"mapping\": {\"а\": \"a\",\n \"а\": \"b\"}}",
     R"(line 2, column 2: "mapping": the key "а" (U+0430) is named twice, first on line 1)"},
    {"secondMapping",
     "{\"mapping\": {\"а\": \"a\"},\n \"name\": \"x\",\n \"mapping\": {\"б\": \"b\"}}",
     R"(line 3, column 2: the key "mapping" is named twice, first on line 1)"},
    {"sameNameTwice", R"({"name": "x", "mapping": {}, "name": "y"})",
     R"(line 1, column 30: the key "name" is named twice, first on line 1)"},
    {"twiceInAnotherTable",
     "{\"mapping\": {}, \"prev_mapping\": {\n  \"ье\": \"je\",\n  \"ье\": \"ie\"}}",
     R"(line 3, column 3: "prev_mapping": the key "ье" (U+044C U+0435) is named twice, first on line 2)"},
    {"endingInTwoCases", R"({"mapping": {}, "ending_mapping": {"ий": "y", "ИЙ": "Y"}})",
     R"(line 1, column 47: "ending_mapping": the key "ИЙ" (U+0418 U+0419) is named twice, first as "ий" (U+0438 U+0439) on line 1)"},
    {"writtenTwoWays", R"({"mapping": {"а": "a", "\u0430": "b"}})",
     R"(line 1, column 24: "mapping": the key "а" (U+0430) is named twice, first on line 1)"},
    {"quoteTwice", R"({"mapping": {"\"": "q", "\"": "r"}})",
     R"(line 1, column 25: "mapping": the key """ (U+0022) is named twice, first on line 1)"},
    {"afterAByteOrderMark", "\xEF\xBB\xBF{\"mapping\": {}, \"mapping\": {}}",
     R"(line 1, column 17: the key "mapping" is named twice, first on line 1)"},
    {"badUtf8", "{\"mapping\": {\"\xFF\": \"x\"}}", "malformed JSON"},
    {"numberTooLarge", R"({"mapping": {}, "name": 7E417870})", "malformed JSON"},
    // The catalogue's keys are for the built-in files.
    {"reversibleInAUserFile", R"({"mapping": {}, "reversible": true})",
     "unknown key \"reversible\""},
    {"rankInAUserFile", R"({"mapping": {}, "listing_rank": 1})", "unknown key \"listing_rank\""},
};

INSTANTIATE_TEST_SUITE_P(Faults, BadSchemeFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BuiltInSchemeFile, saysItsPlaceInTheCatalogue)
{
    CataloguePlace place;
    (void)readBuiltInScheme(R"({"mapping": {}, "reversible": true, "listing_rank": 3})", "x.json",
                            place);
    EXPECT_TRUE(place.reversible);
    EXPECT_EQ(place.listingRank, 3);
    CataloguePlace unsaid;
    (void)readBuiltInScheme(R"({"mapping": {}})", "x.json", unsaid);
    EXPECT_FALSE(unsaid.reversible);
    EXPECT_EQ(unsaid.listingRank, 0);
    for (const char* bad :
         {R"({"mapping": {}, "reversible": 1})", R"({"mapping": {}, "listing_rank": -1})",
          R"({"mapping": {}, "listing_rank": 1.5})", R"({"mapping": {}, "listing_rank": 1001})"}) {
        CataloguePlace ignored;
        EXPECT_THROW((void)readBuiltInScheme(bad, "x.json", ignored), SchemeError) << bad;
    }
}

TEST(SchemeFile, aLargeFileIsReadAndATooLargeOneRefused)
{
    // A rule for each of about a thousand letters, and a long comment: half the largest size.
    std::string text = R"({"mapping": {"а": "a")";
    for (char32_t c = 0x100; c < 0x500; ++c) {
        if (letters::small(c) != c || c == U'а')
            continue; // a rule names a letter in small letters, and once
        text += ", \"";
        utf8::append(text, c);
        text += "\": \"x\"";
    }
    text += R"(}, "comments": [")" + std::string(kLargestSchemeFile / 2, 'c') + "\"]}";
    const Scheme large = readScheme(text, "large.json");
    EXPECT_EQ(convertText("а Ā ӿ", large.toLatin()), "a X x");

    const std::string tooLarge =
        R"({"mapping": {}, "comments": [")" + std::string(kLargestSchemeFile, 'c') + "\"]}";
    try {
        readScheme(tooLarge, "huge.json");
        FAIL() << "read without complaint";
    } catch (const SchemeError& error) {
        EXPECT_STREQ(error.what(), "huge.json: larger than 8 MB");
    }
}

} // namespace
