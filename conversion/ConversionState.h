#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace viralon {

// The variables of one conversion pass. They keep their last values after a pass; the next
// pass overwrites them before reading them. CurrentChar views SourceText; Piece views either
// SourceText or the rule set's own storage, so the pass allocates nothing per character.
struct ConversionState
{
    std::string SourceText;
    std::int32_t SourceLength = 0; // in characters
    std::int32_t Position = 1;     // 1-based character index into SourceText
    std::string_view CurrentChar;
    std::string_view Piece;

    // Empties the three strings and gives their memory back.
    void release();
};

// Moves Position past `count` characters after CurrentChar that a letter combination used.
inline void ConsumeFollowing(ConversionState& state, std::int32_t count)
{
    state.Position += count;
}

} // namespace viralon
