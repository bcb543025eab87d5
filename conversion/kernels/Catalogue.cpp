#include "conversion/kernels/Catalogue.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <span>

#include "conversion/kernels/WordScan.h"

#if VIRALON_VECTOR_KERNELS
#include "conversion/kernels/AsciiBlocks.h"
#include "conversion/kernels/Sse2Blocks.h"
#include "conversion/kernels/TwoByteBlocks.h"
#endif

namespace viralon::kernels {

namespace {

struct Entry
{
    std::string_view name;
    Compiled (*compile)(const RuleSet& rules, const ReplacementTable& table);
};

// The block kernels take a character's replacement from the table alone: none serves rules that
// look around.
template <Compiled (*compileBlocks)(const ReplacementTable&)>
Compiled blocks(const RuleSet& rules, const ReplacementTable& table)
{
    if (rules.looksAround())
        return declined("its rules look at the characters around each one");
    return compileBlocks(table);
}

Compiled wordScan(const RuleSet& rules, const ReplacementTable&)
{
    return WordScan::compile(rules);
}

// Fastest first: the pass tries them in this order wherever it stands, and a kernel hands the
// text back where one before it may start.
constexpr Entry kCatalogue[] = {
#if VIRALON_VECTOR_KERNELS
    {TwoByteBlocks::kName, blocks<TwoByteBlocks::compile>},
    {AsciiBlocks::kName, blocks<AsciiBlocks::compile>},
    {Sse2Blocks::kName, blocks<Sse2Blocks::compile>},
#endif
    {WordScan::kName, wordScan},
};

constexpr std::uint32_t kAll = ~std::uint32_t{0};
std::atomic<std::uint32_t> gAllowed{kAll};

std::shared_ptr<const Chosen> compileAll(const RuleSet& rules)
{
    auto chosen = std::make_shared<Chosen>();
    chosen->table = std::make_unique<const ReplacementTable>(rules);
    for (std::size_t i = 0; i < std::size(kCatalogue); ++i) {
        const Entry& entry = kCatalogue[i];
        Compiled compiled = entry.compile(rules, *chosen->table);
        if (compiled.kernel)
            chosen->kernels.emplace_back(i, std::move(compiled.kernel));
        else
            chosen->declined.push_back({std::string(entry.name), std::move(compiled.declined)});
    }
    return chosen;
}

} // namespace

std::shared_ptr<const Chosen> chosenFor(const RuleSet& rules)
{
    // A few rule sets are in use at a time; one built for a while (a scheme file) drops out.
    constexpr std::size_t kKept = 64;
    static std::mutex mutex;
    static std::deque<std::pair<std::uint64_t, std::shared_ptr<const Chosen>>> kept;
    const std::lock_guard lock(mutex);
    for (const auto& [identity, chosen] : kept) {
        if (identity == rules.identity())
            return chosen;
    }
    if (kept.size() == kKept)
        kept.pop_front();
    return kept.emplace_back(rules.identity(), compileAll(rules)).second;
}

std::uint32_t allowedKernels()
{
    return gAllowed.load(std::memory_order_relaxed);
}

} // namespace viralon::kernels

namespace viralon {

KernelReport kernelsFor(const RuleSet& rules)
{
    const auto chosen = kernels::chosenFor(rules);
    KernelReport report;
    for (const auto& [place, kernel] : chosen->kernels)
        report.inUse.emplace_back(kernel->name());
    report.declined = chosen->declined;
    return report;
}

std::string describeKernels(const RuleSet& rules)
{
    const KernelReport report = kernelsFor(rules);
    std::string line;
    for (const std::string& name : report.inUse)
        line += (line.empty() ? "" : ", ") + name;
    if (line.empty())
        line = "none, one character at a time";
    for (const DeclinedKernel& declined : report.declined)
        line += "; not " + declined.kernel + ": " + declined.reason;
    return line;
}

std::vector<std::string_view> kernelNames()
{
    std::vector<std::string_view> names;
    for (const kernels::Entry& entry : kernels::kCatalogue)
        names.push_back(entry.name);
    return names;
}

namespace detail {

void allowOnlyKernels(const std::vector<std::string_view>& names)
{
    std::uint32_t allowed = 0;
    for (std::size_t i = 0; i < std::size(kernels::kCatalogue); ++i) {
        for (const std::string_view name : names)
            allowed |= name == kernels::kCatalogue[i].name ? 1u << i : 0u;
    }
    kernels::gAllowed.store(allowed, std::memory_order_relaxed);
}

void allowAllKernels()
{
    kernels::gAllowed.store(kernels::kAll, std::memory_order_relaxed);
}

} // namespace detail

} // namespace viralon
