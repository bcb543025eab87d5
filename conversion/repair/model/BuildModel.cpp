// Builds the layout model file from word lists and running text (see `build` beside it):
//   build-layout-model OUTPUT RUSSIAN-WORDS RUSSIAN-TEXT ENGLISH-WORDS ENGLISH-TEXT
// The file: "VLM1", then per language (Russian, English) the sections LanguageModel::read
// takes, each padded to four bytes.
#include "conversion/Script.h"
#include "conversion/Utf8.h"
#include "conversion/repair/LayoutModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

using namespace viralon;
using repair::Language;
using repair::LanguageModel;

namespace {

// A word of the running text counts as known once it occurs this often: names and new words
// that no dictionary has, but not every typo.
constexpr std::uint32_t kKnownFromText = 3;

// Word lists carry every letter of the alphabet as a word of its own, and manual pages are
// full of option letters; of one-letter words the languages have only these.
bool isOneLetterWord(Language language, char32_t small)
{
    const std::u32string_view words = language == Language::Russian ? U"авжикосуя" : U"ai";
    return words.find(small) != std::u32string_view::npos;
}

bool isLetterOf(Language language, char32_t c)
{
    return language == Language::Russian ? isRussianLetter(c) : isEnglishLetter(c);
}

// The words of `text` in the language's letters, small, "ё" as "е".
template <typename Each> void forEachWord(Language language, const std::string& text, Each each)
{
    std::u32string word;
    const char* p = text.data();
    const char* end = p + text.size();
    const auto flush = [&] {
        if (word.size() > 1 || (word.size() == 1 && isOneLetterWord(language, word[0])))
            each(word);
        word.clear();
    };
    while (p < end) {
        const utf8::Character c = utf8::decode(p, end);
        p += c.length;
        char32_t small = letters::small(c.codePoint);
        if (small == U'ё')
            small = U'е';
        if (isLetterOf(language, small) ||
            (language == Language::English && small == U'\'' && !word.empty()))
            word += small;
        else
            flush();
    }
    flush();
}

std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot read ") + path);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Counts
{
    std::vector<std::uint32_t> known;
    std::unordered_map<std::u32string, std::uint32_t> words;
    std::vector<double> trigrams;
    std::uint64_t tokens = 0;
};

void countLetters(Language language, const std::u32string& word, Counts& counts)
{
    const int n = LanguageModel::letters(language);
    int a = 0, b = 0;
    const auto step = [&](int c) {
        counts.trigrams[(static_cast<std::size_t>(a) * n + b) * n + c] += 1;
        a = b;
        b = c;
    };
    for (const char32_t c : word)
        step(LanguageModel::letterIndex(language, c));
    step(0);
}

Counts count(Language language, const std::string& dictionary, const std::string& text)
{
    Counts counts;
    const int n = LanguageModel::letters(language);
    counts.trigrams.assign(static_cast<std::size_t>(n) * n * n, 0);
    // A dictionary line is one word; apostrophes and capitals come as written.
    forEachWord(language, dictionary, [&](const std::u32string& word) {
        counts.known.push_back(repair::fingerprint(word));
        countLetters(language, word, counts);
    });
    forEachWord(language, text, [&](const std::u32string& word) {
        ++counts.words[word];
        ++counts.tokens;
        countLetters(language, word, counts);
    });
    for (const auto& [word, times] : counts.words) {
        if (times >= kKnownFromText)
            counts.known.push_back(repair::fingerprint(word));
    }
    std::sort(counts.known.begin(), counts.known.end());
    counts.known.erase(std::unique(counts.known.begin(), counts.known.end()), counts.known.end());
    return counts;
}

class Writer
{
public:
    explicit Writer(const char* path) : out_(path, std::ios::binary) {}

    template <typename T> void values(const std::vector<T>& items)
    {
        out_.write(reinterpret_cast<const char*>(items.data()),
                   static_cast<std::streamsize>(items.size() * sizeof(T)));
        const std::size_t size = items.size() * sizeof(T);
        for (std::size_t pad = size; pad % 4 != 0; ++pad)
            out_.put('\0');
    }
    void count(std::uint32_t value) { values(std::vector<std::uint32_t>{value}); }
    bool good() const { return out_.good(); }

private:
    std::ofstream out_;
};

void write(Language language, const Counts& counts, Writer& out)
{
    // Each known word with how often the text has it (16 * log10 of the count; 0: never, or
    // once, which says as little).
    out.count(static_cast<std::uint32_t>(counts.known.size()));
    out.values(counts.known);
    std::unordered_map<std::uint32_t, std::uint32_t> byKey;
    for (const auto& [word, times] : counts.words)
        byKey[repair::fingerprint(word)] += times;
    std::vector<std::uint8_t> logs;
    for (const std::uint32_t key : counts.known) {
        const auto found = byKey.find(key);
        const double times = found == byKey.end() ? 1 : found->second;
        logs.push_back(
            static_cast<std::uint8_t>(std::min(255.0, std::round(16 * std::log10(times)))));
    }
    out.values(logs);
    out.count(static_cast<std::uint32_t>(std::min<std::uint64_t>(counts.tokens, UINT32_MAX)));

    // P(c | a b), smoothed so that no letter after any two is impossible.
    const int n = LanguageModel::letters(language);
    std::vector<std::int16_t> trigrams(counts.trigrams.size());
    for (std::size_t context = 0; context < std::size_t(n) * n; ++context) {
        double total = 0;
        for (int c = 0; c < n; ++c)
            total += counts.trigrams[context * n + c];
        for (int c = 0; c < n; ++c) {
            const double p = (counts.trigrams[context * n + c] + 0.05) / (total + 0.05 * n);
            trigrams[context * n + c] = static_cast<std::int16_t>(std::round(1000 * std::log10(p)));
        }
    }
    out.count(static_cast<std::uint32_t>(n));
    out.values(trigrams);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::cerr << "usage: build-layout-model OUTPUT RUSSIAN-WORDS RUSSIAN-TEXT ENGLISH-WORDS "
                     "ENGLISH-TEXT\n";
        return 2;
    }
    try {
        Writer out(argv[1]);
        out.values(std::vector<char>{'V', 'L', 'M', '1'});
        const Counts russian = count(Language::Russian, readFile(argv[2]), readFile(argv[3]));
        write(Language::Russian, russian, out);
        const Counts english = count(Language::English, readFile(argv[4]), readFile(argv[5]));
        write(Language::English, english, out);
        if (!out.good())
            throw std::runtime_error(std::string("cannot write ") + argv[1]);
        std::cerr << "layout model: Russian " << russian.known.size() << " words, "
                  << russian.tokens << " in text; English " << english.known.size() << " words, "
                  << english.tokens << " in text\n";
    } catch (const std::exception& error) {
        std::cerr << "build-layout-model: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
