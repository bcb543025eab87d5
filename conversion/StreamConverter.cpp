#include "conversion/StreamConverter.h"

#include "conversion/Engine.h"
#include "conversion/Utf8.h"

#include <algorithm>

namespace viralon {

namespace {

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
        joinedText_.assign(held_).append(slice);
        const std::string_view text = joinedText_;
        const std::size_t decided = atEnd ? text.size() : text.size() - std::min(tail, text.size());
        held_.assign(text.substr(runSteps(text, decided)));
        return;
    }
    // A long slice is converted where it lies, saving a copy of it. The characters held back
    // from the last one go first, with enough of the slice after them to decide each.
    std::size_t from = 0;
    if (!held_.empty()) {
        const std::size_t heldBytes = held_.size();
        joinedText_.assign(held_).append(slice.substr(0, joined));
        from = runSteps(joinedText_, heldBytes) - heldBytes;
    }
    const std::string_view rest = slice.substr(from);
    held_.assign(rest.substr(runSteps(rest, rest.size() - tail)));
}

std::size_t StreamConverter::runSteps(std::string_view text, std::size_t decided)
{
    const detail::StepsEnd end =
        detail::runSteps(rules_, text, output_.data() + written_, decided, previous_);
    previous_ = end.previous;
    written_ = static_cast<std::size_t>(end.output - output_.data());
    return end.stoppedAt;
}

void StreamConverter::reserveOutput(std::size_t inputBytes)
{
    const std::size_t needed = detail::outputBound(inputBytes, rules_);
    if (output_.size() < needed)
        output_.resize(needed);
}

} // namespace viralon
