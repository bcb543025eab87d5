#include "conversion/Engine.h"

#include "conversion/Steps.h"
#include "conversion/kernels/Catalogue.h"

#include <algorithm>
#include <array>

namespace viralon::detail {

namespace {

// The kernels the pass may use for a rule set now, in the order it tries them.
class ActiveKernels
{
public:
    explicit ActiveKernels(const RuleSet& rules) : chosen_(kernels::chosenFor(rules))
    {
        const std::uint32_t allowed = kernels::allowedKernels();
        for (const auto& [place, kernel] : chosen_->kernels) {
            if ((allowed >> place & 1u) != 0 && count_ < kernels_.size())
                kernels_[count_++] = kernel.get();
        }
    }

    // One kernel's run from where the steps are, the first that takes any step.
    bool runOne(Steps& steps, const kernels::TextBounds& bounds) const
    {
        for (std::size_t i = 0; i < count_; ++i) {
            const kernels::BlockRun run =
                kernels_[i]->run(steps.at(), bounds, steps.out(), {kernels_.data(), i});
            if (run.next != steps.at()) {
                steps.takeRun(run);
                return true;
            }
        }
        return false;
    }

private:
    std::shared_ptr<const kernels::Chosen> chosen_;
    std::array<const kernels::Kernel*, 8> kernels_{};
    std::size_t count_ = 0;
};

} // namespace

std::size_t outputBound(std::size_t inputBytes, const RuleSet& rules)
{
    return inputBytes * rules.growthFactor() + kernels::kOutputSlack;
}

StepsEnd runSteps(const RuleSet& rules, std::string_view text, char* out, std::size_t decidedBytes,
                  char32_t before)
{
    const ActiveKernels kernels(rules);
    Steps steps(rules, text, out, before);
    const kernels::TextBounds bounds{text.data(), text.data() + std::min(decidedBytes, text.size()),
                                     text.data() + text.size()};
    while (steps.more(bounds.decidedEnd)) {
        if (!kernels.runOne(steps, bounds))
            steps.takeStep();
    }
    return {steps.out(), static_cast<std::size_t>(steps.at() - text.data()), steps.previous()};
}

} // namespace viralon::detail
