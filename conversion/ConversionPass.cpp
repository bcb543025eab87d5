/*
 * Runs the conversion steps over a text into a buffer allocated up front, then copies what they
 * wrote into a string or a text field. The field version empties the field before the steps run
 * and fills it once afterwards.
 */
#include "conversion/ConversionPass.h"

#include "conversion/Engine.h"

#include <memory>

namespace viralon {

namespace {

// A pass's output in a buffer of its own, which the output bound sizes before a step is taken.
struct BufferedPass
{
    BufferedPass(std::string_view text, const RuleSet& rules, std::size_t decidedBytes)
        : buffer(std::make_unique_for_overwrite<char[]>(detail::outputBound(text.size(), rules))),
          end(detail::runSteps(rules, text, buffer.get(), decidedBytes))
    {
    }

    std::string_view output() const
    {
        return {buffer.get(), static_cast<std::size_t>(end.output - buffer.get())};
    }

    // Must stay declared before `end`: members are initialised in declaration order, and the steps
    // write through this pointer.
    std::unique_ptr<char[]> buffer;
    detail::StepsEnd end;
};

} // namespace

PassResult runPass(std::string_view text, const RuleSet& rules, std::size_t decidedBytes)
{
    const BufferedPass pass(text, rules, decidedBytes);
    return {std::string(pass.output()), pass.end.stoppedAt};
}

void ConversionPass(TextField& field, const RuleSet& ruleSet, MarkingColour markingColour)
{
    if (markingColour)
        field.setFontColour(*markingColour);
    // A string of its own, so clearing the field cannot disturb the bytes the pass reads.
    const std::string text = field.text();
    field.clear();
    const BufferedPass pass(text, ruleSet, text.size());
    if (!pass.output().empty())
        field.setText(pass.output());
}

std::string convertText(std::string_view text, const RuleSet& ruleSet)
{
    return runPass(text, ruleSet).output;
}

} // namespace viralon
