#pragma once

#include "conversion/rules/RuleSet.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viralon {

// Converts Windows-1251 text with a rule set, in chunks split anywhere, exactly as decoding
// it, converting the UTF-8 and encoding the result would, but in one pass over the bytes:
// every byte is one character of the code page, so the rule set becomes a table of 256
// replacements, already encoded, and its letter combinations byte patterns.
class Cp1251Converter
{
public:
    // Null where the rules do not fit such tables: a replacement the code page cannot hold or
    // longer than 7 bytes, or rules that look at a character's neighbours.
    static std::unique_ptr<Cp1251Converter> compile(const RuleSet& rules);

    // Converts what `chunk` decides; the view lasts until the next call.
    std::string_view feed(std::string_view chunk);
    // Converts what was held back as the end of the text; the converter can then start anew.
    std::string_view finish();

private:
    Cp1251Converter() = default;
    bool addReplacements(const RuleSet& rules);
    bool addCombinations(const RuleSet& rules);
    // Converts `text` up to byte `decided` and holds back the rest.
    void convert(std::string_view text, std::size_t decided);
    template <bool kCombinations>
    std::size_t convertBytes(std::string_view text, std::size_t decided);
    std::size_t combine(std::string_view text, std::size_t at);

    // A replacement of up to 7 bytes, first byte lowest, and its size in the top byte: one load
    // and one 8-byte store a character.
    using Unit = std::uint64_t;
    static Unit unitOf(std::string_view replacement);
    static std::size_t sizeOf(Unit unit) { return unit >> 56; }
    struct Combination
    {
        std::string rest; // the group's bytes after its first
        Unit output;
    };
    std::array<Unit, 256> replacements_{};
    std::array<std::vector<Combination>, 256> combinations_{}; // by first byte, in order
    std::array<bool, 256> startsCombination_{};
    std::size_t longestRest_ = 0;
    std::size_t longestReplacement_ = 1;

    std::string held_;
    std::string joined_;
    std::vector<char> output_;
    std::size_t written_ = 0;
};

} // namespace viralon
