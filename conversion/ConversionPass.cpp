#include "ConversionPass.h"

#include "PassSteps.h"
#include "Utf8.h"

#include <limits>
#include <stdexcept>

namespace viralon {

namespace {

std::int32_t lengthInCharacters(std::string_view text)
{
    const std::size_t count = utf8::countCharacters(text);
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("The text is too long to convert: more than 2147483647 characters");
    return static_cast<std::int32_t>(count);
}

} // namespace

void ConversionPass(TextField& field, const RuleSet& ruleSet, MarkingColour markingColour,
                    ConversionState& state)
{
    if (markingColour)
        field.setFontColour(*markingColour);
    state.SourceText = field.text();
    state.SourceLength = lengthInCharacters(state.SourceText);
    state.Position = 1;
    field.clear();

    std::string result(detail::outputBound(state, ruleSet), '\0');
    const detail::StepsEnd end = detail::runCharacterSteps(state, ruleSet, result.data());
    result.resize(static_cast<std::size_t>(end.output - result.data()));
    if (!result.empty())
        field.setText(result);
}

std::string convertText(std::string_view text, const RuleSet& ruleSet)
{
    StreamConverter converter(ruleSet);
    std::string result(converter.feed(text));
    result += converter.finish();
    return result;
}

} // namespace viralon
