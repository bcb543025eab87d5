#pragma once

#include "conversion/Kernels.h"
#include "conversion/kernels/Kernel.h"
#include "conversion/kernels/ReplacementTable.h"
#include "conversion/rules/RuleSet.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace viralon::kernels {

// The kernels compiled for one rule set, in the order the pass tries them, each with its
// place in the catalogue; and those that declined it.
struct Chosen
{
    std::unique_ptr<const ReplacementTable> table; // what the kernels' tables came from
    std::vector<std::pair<std::size_t, std::unique_ptr<const Kernel>>> kernels;
    std::vector<DeclinedKernel> declined;
};

// Compiled once per rule set and kept for the next passes.
std::shared_ptr<const Chosen> chosenFor(const RuleSet& rules);

// The kernels the pass may use now, a bit per place in the catalogue.
std::uint32_t allowedKernels();

} // namespace viralon::kernels
