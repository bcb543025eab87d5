// The built-in transliteration schemes: each file's own samples, the capitals of words in
// capitals, context rules at the edges of words and of the text, the way back for the schemes
// that have one, and the catalogue.

#include "conversion/schemes/Schemes.h"
#include "conversion/ConversionPass.h"
#include "conversion/Letters.h"
#include "conversion/Utf8.h"
#include "conversion/schemes/BuiltInSchemeFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace viralon;

namespace {

std::vector<char32_t> codePointsOf(std::string_view text)
{
    std::vector<char32_t> characters;
    for (const char* p = text.data(); p < text.data() + text.size();) {
        const utf8::Character c = utf8::decode(p, text.data() + text.size());
        characters.push_back(c.codePoint);
        p += c.length;
    }
    return characters;
}

std::string toLatin(std::string_view scheme, std::string_view text)
{
    return convertText(text, findScheme(scheme)->toLatin());
}

std::string toCyrillic(std::string_view scheme, std::string_view text)
{
    return convertText(text, *findScheme(scheme)->toCyrillic());
}

bool isSign(char32_t c)
{
    return letters::small(c) == U'ъ' || letters::small(c) == U'ь';
}

// The standards write the hard and soft signs without case (ʺ ʹ, or ` in system B): read
// back, a sign takes its case from its neighbours, so one with no letter beside it, or beside
// a single capital ("Ль" and "ЛЬ" both give "Lʹ"), cannot be told.
bool signCaseUnknowable(const std::string& word)
{
    const std::vector<char32_t> letters = codePointsOf(word);
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (!isSign(letters[i]))
            continue;
        const bool letterBefore = i > 0 && !isSign(letters[i - 1]);
        const bool letterAfter = i + 1 < letters.size() && !isSign(letters[i + 1]);
        const bool besideOneCapital = i == 1 && letters::isCapital(letters[0]) &&
                                      (i + 1 == letters.size() || !letters::isCapital(letters[2]));
        if ((!letterBefore && !letterAfter) || besideOneCapital ||
            (i == 0 && letters::isCapital(letters[i]) != letters::isCapital(letters[1])))
            return true;
    }
    return false;
}

bool hasSignOfUnknowableCase(const std::string& text)
{
    std::string word;
    for (const char32_t c : codePointsOf(text + " ")) {
        if (isWordCharacter(c)) {
            utf8::append(word, c);
            continue;
        }
        if (signCaseUnknowable(word))
            return true;
        word.clear();
    }
    return false;
}

// Every sample of every built-in scheme file.
struct Sample
{
    std::string scheme;
    std::size_t index;
};

void PrintTo(const Sample& sample, std::ostream* os)
{
    *os << sample.scheme << " #" << sample.index;
}

std::vector<Sample> allSamples()
{
    std::vector<Sample> samples;
    for (const SchemeListing& listing : listSchemes()) {
        const Scheme& scheme = *findScheme(listing.name);
        for (std::size_t i = 0; i < scheme.samples().size(); ++i)
            samples.push_back({std::string(listing.name), i});
    }
    return samples;
}

// The samples of the schemes that convert back, but those with a sign whose case their Latin
// does not tell.
std::vector<Sample> samplesThatReadBack()
{
    std::vector<Sample> samples;
    for (const Sample& sample : allSamples()) {
        const Scheme& scheme = *findScheme(sample.scheme);
        if (scheme.toCyrillic() != nullptr &&
            !hasSignOfUnknowableCase(scheme.samples()[sample.index].cyrillic))
            samples.push_back(sample);
    }
    return samples;
}

class SchemeSample : public ::testing::TestWithParam<Sample>
{
protected:
    const Scheme::Sample& sample() const
    {
        return findScheme(GetParam().scheme)->samples()[GetParam().index];
    }
};

TEST_P(SchemeSample, givesItsLatin)
{
    EXPECT_EQ(toLatin(GetParam().scheme, sample().cyrillic), sample().latin);
}

std::string sampleName(const ::testing::TestParamInfo<Sample>& info)
{
    return info.param.scheme + "_" + std::to_string(info.param.index);
}

INSTANTIATE_TEST_SUITE_P(Files, SchemeSample, ::testing::ValuesIn(allSamples()), sampleName);

class SchemeSampleBack : public SchemeSample
{
};

TEST_P(SchemeSampleBack, readsBack)
{
    EXPECT_EQ(toCyrillic(GetParam().scheme, sample().latin), sample().cyrillic);
}

INSTANTIATE_TEST_SUITE_P(Files, SchemeSampleBack, ::testing::ValuesIn(samplesThatReadBack()),
                         sampleName);

TEST(SchemeFiles, everyBuiltInSchemeHasSamplesWithTheWholeAlphabet)
{
    for (const SchemeListing& listing : listSchemes()) {
        if (listing.name == kDefaultScheme)
            continue;
        const Scheme& scheme = *findScheme(listing.name);
        ASSERT_GE(scheme.samples().size(), 3u) << listing.name;
        bool capitals = false;
        for (const Scheme::Sample& sample : scheme.samples()) {
            capitals = capitals || (letters::capitals(sample.cyrillic) == sample.cyrillic &&
                                    sample.cyrillic.size() > 40);
        }
        EXPECT_TRUE(capitals) << listing.name << " has no sample in capitals";
    }
}

struct Case
{
    const char* scheme;
    const char* input;
    const char* expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.scheme << ": " << c.input;
}

class Capitals : public ::testing::TestWithParam<Case>
{
};

TEST_P(Capitals, followTheWord)
{
    EXPECT_EQ(toLatin(GetParam().scheme, GetParam().input), GetParam().expected);
}

const Case kCapitals[] = {
    // A word in capitals has every replacement in capitals, wherever the replacement stands in it.
    {"wikipedia", "ЩУКА", "SHCHUKA"},
    {"wikipedia", "ЮЛИЯ", "YULIYA"},
    {"wikipedia", "ТУЛЬСКАЯ", "TULSKAYA"},
    {"icao_doc_9303", "ЩУКА ЖУК", "SHCHUKA ZHUK"},
    {"mosmetro", "ЧЕХОВСКАЯ", "CHEKHOVSKAYA"},
    // Next to small letters only the first letter is a capital; a word of one letter in
    // capitals too.
    {"wikipedia", "Щука", "Shchuka"},
    {"wikipedia", "Я", "Ya"},
    {"wikipedia", "Я и ты", "Ya i ty"},
    {"wikipedia", "ЖуК", "ZhuK"},
    // Context rules see letters whatever their case.
    {"wikipedia", "подъезд ПОДЪЕЗД ПодЪезд ПодъЕзд", "podyezd PODYEZD Podyezd PodYezd"},
    {"wikipedia", "Елена ЕЛЕНА", "Yelena YELENA"},
    // An ending in capitals.
    {"wikipedia", "ТУЛЬСКИЙ Тульский", "TULSKY Tulsky"},
    // The default scheme keeps its own table exactly.
    {"viralon", "Щука", "SH`uka"},
};

INSTANTIATE_TEST_SUITE_P(Rules, Capitals, ::testing::ValuesIn(kCapitals));

class WordEdges : public ::testing::TestWithParam<Case>
{
};

TEST_P(WordEdges, endAndStartWordsWhereTheFormatSays)
{
    EXPECT_EQ(toLatin(GetParam().scheme, GetParam().input), GetParam().expected);
}

// wikipedia: the ending -ий gives y; е at the start of a word gives ye.
const Case kWordEdges[] = {
    {"wikipedia", "Тульский", "Tulsky"},                // the end of the input
    {"wikipedia", "Тульский.", "Tulsky."},              // punctuation
    {"wikipedia", "Тульский край", "Tulsky kray"},      // a space
    {"wikipedia", "Тульский1", "Tulsky1"},              // a digit
    {"wikipedia", "Тульский\nЕлена", "Tulsky\nYelena"}, // a line end
    {"wikipedia", "Тульский-Елена", "Tulsky-Yelena"},   // a hyphen
    {"wikipedia", "Тульскийа", "Tulskiya"},             // a letter after it: no ending
    {"wikipedia", "ий", "iy"},                          // no letter before it: no ending
    {"wikipedia", "Елена", "Yelena"},                   // the start of the input
    {"wikipedia", "1Елена", "1Yelena"},
    {"wikipedia", "«Елена»", "«Yelena»"},
    {"wikipedia", "поле", "pole"},  // е after a consonant
    {"wikipedia", "поем", "poyem"}, // е after a vowel
};

INSTANTIATE_TEST_SUITE_P(Wikipedia, WordEdges, ::testing::ValuesIn(kWordEdges));

// The catalogue is the default and the files, each once; the order it lists them in is pinned
// by the command-line filter's test of --list-schemes.
TEST(SchemeCatalogue, holdsTheDefaultFirstThenEveryBuiltInFile)
{
    std::set<std::string> files;
    for (const detail::BuiltInSchemeFile& file : detail::builtInSchemeFiles())
        files.emplace(file.name);
    const std::vector<SchemeListing> listing = listSchemes();
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(listing.front().name, kDefaultScheme);
    std::set<std::string> listed;
    for (const SchemeListing& scheme : listing) {
        EXPECT_TRUE(listed.emplace(scheme.name).second) << scheme.name << " is listed twice";
        EXPECT_FALSE(scheme.description.empty()) << scheme.name;
        EXPECT_EQ(scheme.description.find_first_of("\t\n"), std::string_view::npos);
        EXPECT_EQ(findScheme(scheme.name)->name(), scheme.name);
    }
    listed.erase(std::string(kDefaultScheme));
    EXPECT_EQ(listed, files);
    EXPECT_GE(files.size(), 29u);
    EXPECT_EQ(findScheme("no_such_scheme"), nullptr);
}

TEST(SchemeCatalogue, onlyTheOneLetterStandardsConvertBack)
{
    std::set<std::string> back;
    for (const SchemeListing& listing : listSchemes()) {
        EXPECT_EQ(listing.reversible, findScheme(listing.name)->toCyrillic() != nullptr);
        if (listing.reversible)
            back.emplace(listing.name);
    }
    EXPECT_EQ(back, (std::set<std::string>{"viralon", "gost_779", "gost_779_alt"}));
}

// The Russian words of the corpus the benchmarks run on (Debian's fortunes-ru), each small,
// with a capital first and in capitals.
std::vector<std::string> corpusWords()
{
    std::set<std::string> words;
    const std::filesystem::path folder = "/usr/share/games/fortunes/ru";
    if (!std::filesystem::is_directory(folder))
        return {};
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".u8")
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        std::string word;
        for (const char32_t c : codePointsOf(text.str())) {
            const char32_t small = letters::small(c);
            if ((small >= U'а' && small <= U'я') || small == U'ё') {
                utf8::append(word, small);
            } else if (!word.empty()) {
                words.insert(word);
                word.clear();
            }
        }
    }
    std::vector<std::string> forms;
    for (const std::string& word : words) {
        for (const std::string& form :
             {word, letters::firstCapital(word), letters::capitals(word)}) {
            if (!signCaseUnknowable(form))
                forms.push_back(form);
        }
    }
    return forms;
}

// Where a standard's own table cannot tell two spellings apart: system B writes ьь as ъ and
// еь as э. No Russian word has them; the corpus has a few typing errors that do.
bool ambiguousInSystemB(const std::string& word)
{
    for (const char* pair : {"ьь", "ьъ", "еь", "еъ"}) {
        if (letters::smallLetters(word).find(pair) != std::string::npos)
            return true;
    }
    return false;
}

class RoundTrip : public ::testing::TestWithParam<const char*>
{
};

TEST_P(RoundTrip, givesBackEveryWordOfTheCorpus)
{
    const std::vector<std::string> words = corpusWords();
    if (words.empty())
        GTEST_SKIP() << "no fortunes-ru on this machine";
    std::string text;
    for (const std::string& word : words) {
        if (std::string_view(GetParam()) == "gost_779_alt" && ambiguousInSystemB(word))
            continue;
        text += word + (text.size() % 7 == 0 ? ",\n" : " ");
    }
    ASSERT_GT(text.size(), 100000u);
    const std::string back = toCyrillic(GetParam(), toLatin(GetParam(), text));
    ASSERT_EQ(back.size(), text.size());
    EXPECT_TRUE(back == text);
}

INSTANTIATE_TEST_SUITE_P(Reversible, RoundTrip, ::testing::Values("gost_779", "gost_779_alt"));

} // namespace
