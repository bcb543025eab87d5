#include "conversion/repair/LayoutModel.h"

#include "conversion/Script.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace viralon::repair {

namespace {

// Of the probability a word has in the language, the share that a word of the dictionary has
// (log10 0.9); the rest (0.1) is spread over every string by its letters.
constexpr double kKnownShareLog = -0.0457575;
constexpr double kUnknownShareLog = -1.0;
// A letter standing alone that is no word of the language (a "C" of a name, an "x" of a
// formula) is rare, but no rarer than this.
constexpr double kLoneLetterLog = -4.5;
// A word the dictionary has but the running text never used counts as met half a time.
constexpr double kUnseenLogCount = -0.30103;

template <typename T>
std::span<const T> take(std::span<const std::uint8_t>& bytes, std::size_t count)
{
    const std::size_t size = (count * sizeof(T) + 3) / 4 * 4;
    if (bytes.size() < size)
        throw std::runtime_error("the layout model is cut short");
    const auto* first = reinterpret_cast<const T*>(bytes.data());
    bytes = bytes.subspan(size);
    return {first, count};
}

std::uint32_t takeCount(std::span<const std::uint8_t>& bytes)
{
    return take<std::uint32_t>(bytes, 1)[0];
}

} // namespace

std::uint32_t fingerprint(std::u32string_view small)
{
    std::uint32_t hash = 2166136261u;
    for (const char32_t c : small) {
        hash ^= static_cast<std::uint32_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

int LanguageModel::letterIndex(Language language, char32_t small)
{
    if (language == Language::Russian) {
        if (small == U'ё')
            small = U'е';
        if (small >= U'а' && small <= U'я')
            return static_cast<int>(small - U'а') + 1;
        return 33;
    }
    if (small >= U'a' && small <= U'z')
        return static_cast<int>(small - U'a') + 1;
    return 27; // apostrophes and anything else share the last place
}

std::span<const std::uint8_t> LanguageModel::read(Language language,
                                                  std::span<const std::uint8_t> bytes)
{
    language_ = language;
    const std::uint32_t known = takeCount(bytes);
    known_ = take<std::uint32_t>(bytes, known);
    knownLog_ = take<std::uint8_t>(bytes, known);
    logTokens_ = std::log10(std::max<std::uint32_t>(1, takeCount(bytes)));
    const std::uint32_t n = takeCount(bytes);
    if (static_cast<int>(n) != letters(language))
        throw std::runtime_error("the layout model has another alphabet");
    trigrams_ = take<std::int16_t>(bytes, std::size_t{n} * n * n);
    bucket_.assign(0x10001, 0);
    for (const std::uint32_t known : known_)
        ++bucket_[(known >> 16) + 1];
    for (std::size_t i = 1; i < bucket_.size(); ++i)
        bucket_[i] += bucket_[i - 1];
    return bytes;
}

bool LanguageModel::knows(std::u32string_view small) const
{
    return find(fingerprint(small)) >= 0;
}

// Where the key is among the known words, or -1. The words with the same top 16 bits are a
// score or so: a look through them touches a cache line or two.
std::ptrdiff_t LanguageModel::find(std::uint32_t key) const
{
    const std::uint32_t* first = known_.data() + bucket_[key >> 16];
    const std::uint32_t* last = known_.data() + bucket_[(key >> 16) + 1];
    for (const std::uint32_t* p = first; p < last; ++p) {
        if (*p == key)
            return p - known_.data();
    }
    return -1;
}

double LanguageModel::wordLog(std::uint32_t key) const
{
    const std::ptrdiff_t at = find(key);
    if (at < 0)
        return -INFINITY;
    const double logCount = knownLog_[at] == 0 ? kUnseenLogCount : knownLog_[at] / 16.0;
    return logCount - logTokens_;
}

// The key and the letters' score in one pass over the word, its letters made small on the way.
double LanguageModel::score(std::u32string_view word) const
{
    const int n = letters(language_);
    std::uint32_t key = 2166136261u;
    int a = 0, b = 0;
    int sum = 0;
    const auto step = [&](int c) {
        sum += trigrams_[(static_cast<std::size_t>(a) * n + b) * n + c];
        a = b;
        b = c;
    };
    for (const char32_t c : word) {
        char32_t small = letters::small(c);
        if (language_ == Language::Russian && small == U'ё')
            small = U'е';
        key = (key ^ static_cast<std::uint32_t>(small)) * 16777619u;
        step(letterIndex(language_, small));
    }
    step(0);
    const double lettersLog = sum / 1000.0 + kUnknownShareLog;
    const double known = wordLog(key) + kKnownShareLog;
    // log10(10^known + 10^letters), without leaving the range of doubles
    if (word.size() == 1 && known == -INFINITY)
        return std::max(lettersLog, kLoneLetterLog);
    const double high = std::max(known, lettersLog), low = std::min(known, lettersLog);
    if (high - low > 8)
        return high;
    return high + std::log10(1 + std::pow(10.0, low - high));
}

} // namespace viralon::repair
