#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace viralon::repair {

enum class Language
{
    Russian,
    English,
};

// What the layout repair knows of a language: its words (from a spelling dictionary and from
// running text), how often each occurs, and how likely each letter is after the two
// before it, for words it has never seen. Built by conversion/repair/model/build from data
// Debian ships; the file's layout is written by the builder and read here.
class LanguageModel
{
public:
    // Letters are numbered for the trigrams: 0 stands for the edge of a word, then the
    // language's letters (small; Russian "ё" counts as "е"), then one for anything else.
    static int letterIndex(Language language, char32_t small);
    static int letters(Language language) { return language == Language::Russian ? 34 : 28; }

    // log10 of the probability of the word in the language (its letters taken small): a known
    // word by its frequency, any word by its letters.
    double score(std::u32string_view word) const;
    // Whether the word (small letters, Russian "ё" as "е") is known.
    bool knows(std::u32string_view small) const;

    // Reads the section at `bytes`, which stays where it is; returns what it did not take.
    std::span<const std::uint8_t> read(Language language, std::span<const std::uint8_t> bytes);

private:
    std::ptrdiff_t find(std::uint32_t key) const;
    double wordLog(std::uint32_t key) const;

    Language language_ = Language::Russian;
    std::span<const std::uint32_t> known_;   // fingerprints, sorted
    std::vector<std::uint32_t> bucket_;      // where each top 16 bits start in known_
    std::span<const std::uint8_t> knownLog_; // their counts in the text, as 16 * log10(count)
    double logTokens_ = 0;                   // log10 of the words in the text the counts came from
    std::span<const std::int16_t> trigrams_; // 1000 * log10 P(c | a b), by (a * n + b) * n + c
};

// The fingerprint a word is known by (FNV-1a over its code points).
std::uint32_t fingerprint(std::u32string_view small);

// The model compiled into the program.
const LanguageModel& builtInModel(Language language);

} // namespace viralon::repair
