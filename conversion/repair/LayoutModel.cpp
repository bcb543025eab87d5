#include "LayoutModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace viralon::repair {

namespace {

// Of the probability a word has in the language, the share that a word of the dictionary has;
// the rest is spread over every string by its letters.
constexpr double kKnownShare = 0.9;
// A word the dictionary has but the running text never used counts as met this many times.
constexpr double kUnseenCount = 0.5;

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
    if (small == U'\'')
        return 27;
    return 27; // apostrophes and anything else share the last place
}

std::span<const std::uint8_t> LanguageModel::read(Language language,
                                                  std::span<const std::uint8_t> bytes)
{
    language_ = language;
    known_ = take<std::uint32_t>(bytes, takeCount(bytes));
    const std::uint32_t common = takeCount(bytes);
    common_ = take<std::uint32_t>(bytes, common);
    commonLog_ = take<std::uint8_t>(bytes, common);
    tokens_ = std::max<std::uint32_t>(1, takeCount(bytes));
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
    const std::uint32_t key = fingerprint(small);
    const auto first = known_.begin() + bucket_[key >> 16];
    const auto last = known_.begin() + bucket_[(key >> 16) + 1];
    return std::binary_search(first, last, key);
}

double LanguageModel::wordLog(std::u32string_view small) const
{
    if (!knows(small))
        return -INFINITY;
    const std::uint32_t key = fingerprint(small);
    const auto at = std::lower_bound(common_.begin(), common_.end(), key);
    const double count = at != common_.end() && *at == key
                             ? std::pow(10.0, commonLog_[at - common_.begin()] / 16.0)
                             : kUnseenCount;
    return std::log10(count / tokens_);
}

double LanguageModel::lettersLog(std::u32string_view small) const
{
    const int n = letters(language_);
    int a = 0, b = 0;
    double sum = 0;
    const auto step = [&](int c) {
        sum += trigrams_[(static_cast<std::size_t>(a) * n + b) * n + c];
        a = b;
        b = c;
    };
    for (const char32_t c : small)
        step(letterIndex(language_, c));
    step(0);
    return sum / 1000.0;
}

double LanguageModel::score(std::u32string_view small) const
{
    const double word = wordLog(small);
    const double letters = lettersLog(small);
    const double high = std::max(word, letters);
    // log10(share * 10^word + (1 - share) * 10^letters), without leaving the range of doubles
    return high + std::log10(kKnownShare * std::pow(10.0, word - high) +
                             (1 - kKnownShare) * std::pow(10.0, letters - high));
}

} // namespace viralon::repair
