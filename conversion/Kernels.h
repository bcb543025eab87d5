#pragma once

// Which fast kernels a rule set runs with on this processor, and why the others do not serve
// it: for `viralon-convert --verbose`, and for the tests that keep each shipped rule set on
// its fast path.

#include "conversion/rules/RuleSet.h"

#include <string>
#include <string_view>
#include <vector>

namespace viralon {

struct DeclinedKernel
{
    std::string kernel;
    std::string reason;
};

struct KernelReport
{
    std::vector<std::string> inUse; // in the order the pass tries them
    std::vector<DeclinedKernel> declined;
};

KernelReport kernelsFor(const RuleSet& rules);

// One line: the kernels in use, then those declined with their reasons.
std::string describeKernels(const RuleSet& rules);

// Every kernel this build has, in the order the pass tries them: in a build without vector
// kernels, word-scan alone.
std::vector<std::string_view> kernelNames();

namespace detail {
// Lets the pass use only the kernels named (none: one character at a time throughout), for
// tests that run each way in turn. Not for use while another thread converts.
void allowOnlyKernels(const std::vector<std::string_view>& names);
void allowAllKernels();
} // namespace detail

} // namespace viralon
