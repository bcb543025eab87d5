#include "conversion/ConversionPass.h"

#include "conversion/Engine.h"
#include "conversion/Utf8.h"

#include <limits>
#include <memory>
#include <stdexcept>

namespace viralon {

namespace {

constexpr auto kMaxPosition = std::numeric_limits<std::int32_t>::max();

// The text's length in characters, for a text of more bytes than Position counts to. Position
// ends one past the last character, so the last must be below the largest it holds.
std::int32_t lengthInCharacters(std::string_view text)
{
    const std::size_t count = utf8::countCharacters(text);
    if (count >= static_cast<std::size_t>(kMaxPosition))
        throw std::length_error("The text is too long to convert: 2147483647 characters or more");
    return static_cast<std::int32_t>(count);
}

} // namespace

void ConversionPass(TextField& field, const RuleSet& ruleSet, MarkingColour markingColour,
                    ConversionState& state)
{
    if (markingColour)
        field.setFontColour(*markingColour);
    state.SourceText = field.text();
    // Each step takes at least one byte, so the steps end with the text: a text of fewer bytes
    // than the largest Position needs no count of its characters beforehand. Its length is
    // where Position ends, one past its last character.
    const bool countFirst = state.SourceText.size() >= static_cast<std::size_t>(kMaxPosition);
    state.SourceLength = countFirst ? lengthInCharacters(state.SourceText) : kMaxPosition;
    state.Position = 1;
    field.clear();

    const std::size_t bound = detail::outputBound(state.SourceText.size(), ruleSet);
    const auto result = std::make_unique_for_overwrite<char[]>(bound);
    const detail::StepsEnd end = detail::runCharacterSteps(
        state, ruleSet, result.get(), state.SourceText.size(), state.SourceText);
    state.SourceLength = state.Position - 1;
    const std::string_view converted(result.get(),
                                     static_cast<std::size_t>(end.output - result.get()));
    if (!converted.empty())
        field.setText(converted);
}

std::string convertText(std::string_view text, const RuleSet& ruleSet)
{
    StreamConverter converter(ruleSet);
    std::string result(converter.feed(text));
    result += converter.finish();
    return result;
}

} // namespace viralon
