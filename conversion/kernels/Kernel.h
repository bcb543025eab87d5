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
    std::int64_t characters = 0;
    const char* lastStep = nullptr; // where the character of the run's last step starts
};

// Bytes a kernel may write past the end of what it converts.
inline constexpr std::size_t kOutputSlack = 32;

// A fast way to take the pass's steps for many characters at once, compiled from one rule set
// into tables of its own. Whatever it converts, it converts exactly as the steps would, one
// character at a time; the pass then sets CurrentChar and Piece from the run's last step.
class Kernel
{
public:
    virtual ~Kernel() = default;

    virtual std::string_view name() const = 0;

    // A quick look at the bytes from `at`: false where a run surely cannot start there.
    virtual bool mayStartAt(const char* at, const TextBounds& bounds) const = 0;

    // Converts the blocks from `at` on while they fit `bounds` and hold no more than
    // `maxCharacters` characters in all, and stops where one of `preferred` may start. A run
    // may take no block at all (then its characters are 0).
    virtual BlockRun run(const char* at, const TextBounds& bounds, std::int64_t maxCharacters,
                         char* out, std::span<const Kernel* const> preferred) const = 0;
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
