#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace viralon::kernels {

// The part of a text a kernel may work on. It reads no byte before `begin` or from `end` on,
// and starts no block at or after `decidedEnd` (what follows there is not known yet).
struct TextBounds
{
    const char* begin;
    const char* decidedEnd;
    const char* end;
};

// What a run of blocks did, for the pass to carry on from.
struct BlockRun
{
    const char* next = nullptr; // where the first character after the run starts
    char* out = nullptr;        // one past the last byte written
};

// Bytes a kernel may write past the end of what it converts.
inline constexpr std::size_t kOutputSlack = 32;

// A fast way to take the pass's steps for many characters at once, compiled from one rule set
// into tables of its own. Whatever it converts, it converts exactly as the steps would, one
// character at a time.
class Kernel
{
public:
    virtual ~Kernel() = default;

    virtual std::string_view name() const = 0;

    // A quick look at the bytes from `at`: false where a run surely cannot start there.
    virtual bool mayStartAt(const char* at, const TextBounds& bounds) const = 0;

    // Converts the blocks from `at` on while they fit `bounds`, and stops where one of
    // `preferred` may start. A run may take no block at all (then `next` is `at`).
    virtual BlockRun run(const char* at, const TextBounds& bounds, char* out,
                         std::span<const Kernel* const> preferred) const = 0;
};

// A kernel compiled for a rule set, or why it cannot serve it.
struct Compiled
{
    std::unique_ptr<const Kernel> kernel;
    std::string declined; // set when kernel is null
};

inline Compiled declined(std::string reason)
{
    return {nullptr, std::move(reason)};
}

} // namespace viralon::kernels
