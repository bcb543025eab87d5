// The word-scan kernel against the steps one character at a time, for every built-in scheme:
// on any text, in capitals, small letters or a mix, whole or fed in chunks, both give the same.

#include "conversion/ConversionPass.h"
#include "conversion/Kernels.h"
#include "conversion/Letters.h"
#include "conversion/StreamConverter.h"
#include "conversion/Utf8.h"
#include "conversion/schemes/Schemes.h"
#include "tests/conversion/RandomText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace viralon;
using namespace viralon::testing;

namespace {

// A scheme's way there (to Latin), or its way back.
struct Direction
{
    std::string_view scheme;
    bool back;
};

void PrintTo(const Direction& d, std::ostream* os)
{
    *os << d.scheme << (d.back ? " back" : "");
}

class SchemeKernel : public ::testing::TestWithParam<Direction>
{
protected:
    void TearDown() override { detail::allowAllKernels(); }

    const RuleSet& rules() const
    {
        const Scheme& scheme = *findScheme(GetParam().scheme);
        return GetParam().back ? *scheme.toCyrillic() : scheme.toLatin();
    }

    std::string oneStepAtATime(std::string_view text) const
    {
        detail::allowOnlyKernels({});
        std::string converted = convertText(text, rules());
        detail::allowAllKernels();
        return converted;
    }
};

// Words of every case: small, title, capitals, and one capital in the middle.
std::string mixedCase(std::mt19937& random, std::string text)
{
    std::string out;
    std::uniform_int_distribution<int> choice(0, 3);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t space = text.find(' ', start);
        if (space == std::string::npos)
            space = text.size();
        const std::string word = text.substr(start, space - start);
        switch (choice(random)) {
        case 0:
            out += letters::capitals(word);
            break;
        case 1:
            out += letters::firstCapital(word);
            break;
        case 2:
            out += word;
            break;
        default:
            out += letters::smallLetters(word);
            break;
        }
        out += text.substr(space, 1);
        start = space + 1;
    }
    return out;
}

// Text made of the very characters the scheme's rules name, small and capital, in words of any
// length, between spaces, punctuation, digits, longer characters and a malformed byte: every
// rule meets every neighbour.
std::string ownCharacters(std::mt19937& random, const RuleSet& rules, std::size_t words)
{
    std::vector<std::string> named;
    const auto add = [&named](char32_t c) {
        for (const char32_t form : {c, letters::capital(c)}) {
            std::string text;
            utf8::append(text, form);
            named.push_back(text);
        }
    };
    for (const PlainRule& rule : rules.plainRules())
        add(rule.input);
    for (const CombinationRule& rule : rules.combinationRules()) {
        for (const char* p = rule.group.data(); p < rule.group.data() + rule.group.size();) {
            const utf8::Character c = utf8::decode(p, rule.group.data() + rule.group.size());
            add(c.codePoint);
            p += c.length;
        }
    }
    for (const ContextRule& rule : rules.contextRules()) {
        for (const char* p = rule.key.data(); p < rule.key.data() + rule.key.size();) {
            const utf8::Character c = utf8::decode(p, rule.key.data() + rule.key.size());
            add(c.codePoint);
            p += c.length;
        }
    }
    const std::vector<std::string> between = {" ", ", ", "-", "'", "\n", " 42 ", "—", "\xFF"};
    std::uniform_int_distribution<std::size_t> letter(0, named.size() - 1);
    std::uniform_int_distribution<std::size_t> gap(0, between.size() - 1);
    std::uniform_int_distribution<int> length(1, 6);
    std::string text;
    for (std::size_t w = 0; w < words; ++w) {
        for (int i = length(random); i > 0; --i)
            text += named[letter(random)];
        text += between[gap(random)];
    }
    return text;
}

TEST_P(SchemeKernel, agreesWithTheStepsOnItsOwnCharacters)
{
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        const std::string text = ownCharacters(random, rules(), 400);
        ASSERT_EQ(convertText(text, rules()), oneStepAtATime(text)) << "round " << round;
    }
}

TEST_P(SchemeKernel, agreesWithTheStepsOnAnyText)
{
    ASSERT_NE(describeKernels(rules()).find("word-scan"), std::string::npos)
        << describeKernels(rules());
    std::mt19937 random(2026);
    for (int round = 0; round < 20; ++round) {
        const std::string text =
            round % 2 == 0 ? mixedCase(random, randomProse(random, 300)) : randomText(random, 2000);
        ASSERT_EQ(convertText(text, rules()), oneStepAtATime(text)) << "round " << round;
    }
}

TEST_P(SchemeKernel, givesTheSameFedInChunks)
{
    std::mt19937 random(7);
    const std::string text = ownCharacters(random, rules(), 600);
    const std::string whole = convertText(text, rules());
    std::uniform_int_distribution<std::size_t> chunkSize(1, 9);
    StreamConverter converter(rules());
    std::string fed;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t size = std::min(chunkSize(random), text.size() - at);
        fed += converter.feed(std::string_view(text).substr(at, size));
        at += size;
    }
    fed += converter.finish();
    EXPECT_EQ(fed, whole);
}

std::vector<Direction> directions()
{
    std::vector<Direction> all;
    for (const SchemeListing& scheme : listSchemes()) {
        if (scheme.name == kDefaultScheme)
            continue;
        all.push_back({scheme.name, false});
        if (scheme.reversible)
            all.push_back({scheme.name, true});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Schemes, SchemeKernel, ::testing::ValuesIn(directions()),
                         [](const auto& info) {
                             return std::string(info.param.scheme) +
                                    (info.param.back ? "_back" : "");
                         });

} // namespace
