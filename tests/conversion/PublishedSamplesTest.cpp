// Every sample that the iuliia project publishes for a scheme (data/iuliia-samples), run through
// the built-in scheme of the same name. They agree but for the deviations listed here, each with
// its reason.

#include "conversion/ConversionPass.h"
#include "conversion/schemes/Schemes.h"
#include "tests/conversion/LatinComposition.h"
#include "tests/support/CodePoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace viralon;
using viralon::testing::composeLatin;
using viralon::testing::showCodePoints;

namespace {

// The build passes the folder in as a macro, so the tests do not depend on the directory they are
// run from.
const std::filesystem::path kSamplesFolder = IULIIA_SAMPLES_DIR;

// One line of a sample file. The scheme is the file's name without its extension, and it has to be
// the name that findScheme knows.
struct PublishedSample
{
    std::string scheme;
    int line; // in the scheme's file, from 1
    std::string cyrillic;
    std::string latin;
};

void PrintTo(const PublishedSample& sample, std::ostream* os)
{
    *os << sample.scheme << ".tsv:" << sample.line;
}

std::vector<std::filesystem::path> sampleFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(kSamplesFolder))
        if (entry.path().extension() == ".tsv")
            files.push_back(entry.path());
    // A directory is listed in no particular order; sorting keeps the order of the tests the same
    // on every machine.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<PublishedSample> publishedSamples()
{
    std::vector<PublishedSample> samples;
    for (const std::filesystem::path& file : sampleFiles()) {
        std::ifstream in(file);
        std::string text;
        // Every line becomes a sample, even an empty one, so the number always matches what an
        // editor shows for the file.
        for (int line = 1; std::getline(in, text); ++line) {
            const std::size_t tab = text.find('\t');
            // A line without a tab keeps its whole text as Cyrillic and gets an empty Latin side.
            // The case needs its own branch: npos + 1 wraps round to 0, and substr would hand back
            // the whole line as the Latin.
            samples.push_back({file.stem().string(), line, text.substr(0, tab),
                               tab == std::string::npos ? "" : text.substr(tab + 1)});
        }
    }
    return samples;
}

// Where our scheme writes a sample otherwise than iuliia does, on the standard's word.
struct Deviation
{
    std::string_view scheme;
    std::string_view cyrillic;
    std::string_view ours;
    std::string_view why;
};

// A row applies to one sentence of one scheme, not to the scheme as a whole; all its other samples
// must still agree with iuliia.
constexpr Deviation kDeviations[] = {
    {"gost_52290",
     "Юлия, съешь ещё этих мягких французских булок из Йошкар-Олы, да выпей алтайского чаю",
     "Yuliya, s'yesh' yeshche etikh myagkikh frantsuzskikh bulok iz Yoshkar-Oly, da vypey "
     "altayskogo chayu",
     "table G.5: е is ye at the start of a word and after ъ, and ъ is an apostrophe there too"},
    {"iso_9_1968_alt",
     "Юлия, съешь ещё этих мягких французских булок из Йошкар-Олы, да выпей алтайского чаю",
     "Yuliya, sʺeshʹ eshchë ėtikh myagkikh frantsuzskikh bulok iz Ĭoshkar-Oly, da vypeĭ "
     "altaĭskogo chayu",
     "и stays i for Russian; y is the variant for Ukrainian only"},
};

// Compares the Cyrillic text exactly, so a sample whose wording changes no longer finds its row.
// The pointer is to the row itself, which the test of the list relies on.
const Deviation* deviationFor(const PublishedSample& sample)
{
    for (const Deviation& deviation : kDeviations)
        if (deviation.scheme == sample.scheme && deviation.cyrillic == sample.cyrillic)
            return &deviation;
    return nullptr;
}

// iuliia writes the standards' ë as the Cyrillic ё, which looks the same; the rest of its
// Latin is the standard's, perhaps with the marks apart from their letters.
std::string standardsLatin(std::string_view published)
{
    std::string latin(published);
    // Each search starts again from the beginning and ends when no Cyrillic letter is left; the
    // replacement holds none, so the loop comes to an end.
    for (const auto& [cyrillic, standard] : {std::pair{"ё", "ë"}, std::pair{"Ё", "Ë"}})
        for (std::size_t at; (at = latin.find(cyrillic)) != std::string::npos;)
            latin.replace(at, std::string_view(cyrillic).size(), standard);
    // Composing comes last, so that an e with a separate U+0308 and the ë put in above end up as
    // the same character.
    return composeLatin(latin);
}

// Dereferences what findScheme returns, so a caller must first have made sure that the scheme
// exists. Composing here as well as on the published side lets a letter and its mark be written
// either way.
std::string oursFor(const PublishedSample& sample)
{
    return composeLatin(convertText(sample.cyrillic, findScheme(sample.scheme)->toLatin()));
}

class PublishedSampleTest : public ::testing::TestWithParam<PublishedSample>
{
};

TEST_P(PublishedSampleTest, givesTheSameLatin)
{
    const PublishedSample& sample = GetParam();
    // Ends the test before oursFor can dereference a null scheme.
    ASSERT_NE(findScheme(sample.scheme), nullptr)
        << "iuliia publishes " << sample.scheme << ", no built-in scheme has its name";
    const std::string ours = oursFor(sample);
    if (const Deviation* deviation = deviationFor(sample)) {
        // The expected text from the list is composed too, so a row may be written with either
        // form of an accented letter.
        EXPECT_TEXT_EQ(composeLatin(deviation->ours), ours) << "deviation: " << deviation->why;
        // Keeps the list short: once the two agree, the row no longer describes a difference and
        // the test fails until it is removed.
        EXPECT_NE(standardsLatin(sample.latin), ours)
            << "listed as a deviation, but now agrees with iuliia: take it off the list";
        return;
    }
    EXPECT_TEXT_EQ(standardsLatin(sample.latin), ours)
        << "from " << showCodePoints(sample.cyrillic);
}

// GoogleTest accepts only letters, digits and underscores in a name, and no name twice. Scheme and
// line number meet both, as in gost_52290_line1, where the sentence itself would not.
std::string sampleName(const ::testing::TestParamInfo<PublishedSample>& info)
{
    return info.param.scheme + "_line" + std::to_string(info.param.line);
}

INSTANTIATE_TEST_SUITE_P(Iuliia, PublishedSampleTest, ::testing::ValuesIn(publishedSamples()),
                         sampleName);

// A row with a misspelt scheme or sentence would never be looked up and so would go unnoticed in
// the tests above.
TEST(PublishedSamples, everyDeviationIsAPublishedSample)
{
    const std::vector<PublishedSample> samples = publishedSamples();
    for (const Deviation& deviation : kDeviations)
        EXPECT_TRUE(std::any_of(
            samples.begin(), samples.end(),
            [&](const PublishedSample& sample) { return deviationFor(sample) == &deviation; }))
            << deviation.scheme << ": " << deviation.cyrillic;
}

// The built-in schemes that iuliia has no samples for: our own table and the standards of
// Ukraine and Belarus, which iuliia does not carry.
TEST(PublishedSamples, coverEveryBuiltInSchemeButOurOwnAndTheNonRussianOnes)
{
    // Collected from the schemes, not from the files: a new built-in scheme without samples ends
    // up here and has to be named below.
    std::set<std::string> withoutSamples;
    for (const SchemeListing& listing : listSchemes())
        if (!std::filesystem::exists(kSamplesFolder / (std::string(listing.name) + ".tsv")))
            withoutSamples.insert(std::string(listing.name));
    EXPECT_EQ(withoutSamples,
              (std::set<std::string>{"viralon", "ukrainian_2010", "belarusian_2007"}));
    // Looks from the other side. Every scheme outside the set has its file, so an equal count
    // means that no file is left over without a scheme.
    EXPECT_EQ(sampleFiles().size(), listSchemes().size() - withoutSamples.size());
}

struct CompositionRow
{
    const char* name;
    std::string_view text;
    std::string_view composed;
};

class LatinCompositionTest : public ::testing::TestWithParam<CompositionRow>
{
};

// The comparisons above pass both sides through composeLatin, where a mistake could hide a
// difference, so it is tested on its own.
TEST_P(LatinCompositionTest, composesTheMarksOfTheSchemesLetters)
{
    EXPECT_TEXT_EQ(GetParam().composed, composeLatin(GetParam().text));
}

// Two rows cover what is joined and what is already joined. The other two cover marks that must
// stay: one that has no composed form with its letter, and one with no letter before it.
constexpr CompositionRow kCompositionRows[] = {
    {"markAfterItsLetter", "e\u0308 S\u030C", "ë Š"},
    {"precomposedStays", "ëŠ", "ëŠ"},
    {"markWithoutPrecomposedForm", "I\u0361u", "I\u0361u"},
    {"markAtTheStart", "\u0308e", "\u0308e"},
};

INSTANTIATE_TEST_SUITE_P(Table, LatinCompositionTest, ::testing::ValuesIn(kCompositionRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
