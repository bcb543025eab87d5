#include "conversion/StreamConverter.h"

#include "conversion/Engine.h"
#include "conversion/Utf8.h"

#include <algorithm>
#include <limits>

namespace viralon {

namespace {

// Keeps every slice's character count well inside the state's 32-bit positions.
constexpr std::size_t kSliceBytes = std::size_t{1} << 28;

// A slice longer than this is converted in place, and this much of it is joined to what the
// last one held back, to decide each held character.
std::size_t joinedBytes(std::size_t tail)
{
    return std::max<std::size_t>(64, 2 * tail);
}

// A character is decided once it and the characters a combination may look at are complete;
// each is at most four bytes, so everything starting this far before the end is decided.
std::size_t undecidedTail(const RuleSet& rules)
{
    return (static_cast<std::size_t>(rules.longestLookahead()) + 1) * utf8::kMaxCharacterBytes;
}

} // namespace

StreamConverter::StreamConverter(const RuleSet& rules) : rules_(rules) {}

std::string_view StreamConverter::feed(std::string_view chunk)
{
    written_ = 0;
    reserveOutput(held_.size() + chunk.size());
    while (chunk.size() > kSliceBytes) {
        convertSlice(chunk.substr(0, kSliceBytes), false);
        chunk.remove_prefix(kSliceBytes);
    }
    convertSlice(chunk, false);
    return {output_.data(), written_};
}

std::string_view StreamConverter::finish()
{
    written_ = 0;
    reserveOutput(held_.size());
    convertSlice({}, true);
    previous_ = 0;
    return {output_.data(), written_};
}

void StreamConverter::convertSlice(std::string_view slice, bool atEnd)
{
    const std::size_t tail = undecidedTail(rules_);
    const std::size_t joined = joinedBytes(tail);
    if (atEnd || slice.size() <= joined) {
        state_.SourceText.assign(held_).append(slice);
        const std::string_view text = state_.SourceText;
        const std::size_t decided = atEnd ? text.size() : text.size() - std::min(tail, text.size());
        held_.assign(text.substr(runSteps(text, decided)));
        return;
    }
    // A long slice is converted where it lies, saving a copy of it. The characters held back
    // from the last one go first, with enough of the slice after them to decide each.
    std::size_t from = 0;
    if (!held_.empty()) {
        const std::size_t heldBytes = held_.size();
        state_.SourceText.assign(held_).append(slice.substr(0, joined));
        from = runSteps(state_.SourceText, heldBytes) - heldBytes;
    }
    const std::string_view rest = slice.substr(from);
    held_.assign(rest.substr(runSteps(rest, rest.size() - tail)));
    // Those views would outlive the caller's text.
    state_.CurrentChar = {};
    state_.Piece = {};
}

std::size_t StreamConverter::runSteps(std::string_view text, std::size_t decided)
{
    // The steps stop at the first undecided byte; a slice's characters are far fewer than
    // Position can count, so the length in characters is known only afterwards.
    state_.SourceLength = std::numeric_limits<std::int32_t>::max();
    state_.Position = 1;
    const detail::StepsEnd end = detail::runCharacterSteps(
        state_, rules_, output_.data() + written_, decided, text, previous_);
    state_.SourceLength = state_.Position - 1;
    previous_ = end.previous;
    written_ = static_cast<std::size_t>(end.output - output_.data());
    return end.stopByte;
}

void StreamConverter::reserveOutput(std::size_t inputBytes)
{
    const std::size_t needed = detail::outputBound(inputBytes, rules_);
    if (output_.size() < needed)
        output_.resize(needed);
}

} // namespace viralon
