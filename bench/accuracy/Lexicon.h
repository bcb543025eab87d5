#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace accuracy {

// The word forms of one language as a dictionary lists them, and the pairs of neighbouring
// characters found in any of them (in small letters). With ё as е: texts write both.
class Lexicon
{
public:
    // One form a line, UTF-8.
    explicit Lexicon(const std::string& path);

    // As a spelling checker reads capitals: a form listed in small letters is known in any
    // case ("the", "The", "THE"), a name as written or in capitals ("Paris", "PARIS"), an
    // abbreviation only as written ("YT" is no "yt").
    bool knows(std::u32string_view word) const;
    bool hasPair(char32_t first, char32_t second) const;
    std::size_t size() const { return forms_.size(); }

private:
    std::unordered_set<std::string> forms_;
    std::unordered_set<std::uint64_t> pairs_;
};

} // namespace accuracy
