#include "PassSteps.h"

#include "AsciiBlocks.h"
#include "BlockScan.h"
#include "TwoByteBlocks.h"
#include "Utf8.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <optional>

namespace viralon::detail {

namespace {

std::atomic<VectorPaths> gVectorPaths{VectorPaths::Avx2};

bool allowed(VectorPaths paths)
{
    return gVectorPaths.load(std::memory_order_relaxed) >= paths;
}

// Every piece the rule set gives starts a 16-byte slot: copy the whole slot in one move and
// let the next piece overwrite what lies past this one.
constexpr std::size_t kSlotCopy = sizeof(RuleSet::PieceSlot);
static_assert(offsetof(RuleSet::PieceSlot, bytes) == 0);
static_assert(offsetof(RuleSet::PieceSlot, size) == kSlotCopy - 1);

unsigned char byteAt(const char* p)
{
    return static_cast<unsigned char>(*p);
}

// The per-character steps with the variables that change per character held where the compiler
// can keep them in registers. They go to the state whenever a rule needs it and at the end, so
// the state sees the same values, step for step. Rule sets without letter combinations get a
// loop without their test.
template <bool kCombinations> class Steps
{
public:
    Steps(ConversionState& state, const RuleSet& rules, char* out, std::string_view text,
          std::size_t decidedBytes)
        : state_(state), rules_(rules), slots_(rules.pieceSlots()), units_(rules.pieceUnits()),
          triggers_(rules.triggers()), followers_(rules.followers()), text_(text.data()),
          end_(text_ + text.size()), decidedEnd_(text_ + decidedBytes), out_(out),
          sourceLength_(state.SourceLength), position_(state.Position),
          currentChar_(state.CurrentChar), piece_(state.Piece)
    {
    }

    StepsEnd run()
    {
        const char* p = text_;
        while (position_ <= sourceLength_ && p < decidedEnd_) {
            // Most text is ASCII and two-byte characters: take it a block at a time.
            if (twoByte_ != nullptr) {
                const char* const after = fastRun(*twoByte_, p);
                if (after != p) {
                    p = after;
                    continue;
                }
            }
            if (asciiAt(p)) {
                const char* const after = fastRun(*ascii_, p);
                p = after != p ? after : oneCharacter(p);
                continue;
            }
            unsigned starts = 0;
            if (blockAt(p, starts)) {
                p = blocks(p, starts);
                continue;
            }
            p = oneCharacter(p);
        }
        state_.Position = position_;
        state_.CurrentChar = currentChar_;
        state_.Piece = piece_;
        return {out_, static_cast<std::size_t>(p - text_)};
    }

private:
    // 4.1 to 4.5 for any character at `c`; returns where the next one starts.
    const char* oneCharacter(const char* c)
    {
        const utf8::Character character = utf8::decode(c, end_);
        if (character.codePoint < RuleSet::kTableSize)
            return c + character.length + tableCharacter(c, character.length, character.codePoint);
        // Longer characters and malformed bytes: no rule names them, the piece is the
        // character itself.
        currentChar_ = {c, character.length};
        piece_ = currentChar_;
        std::memcpy(out_, c, character.length);
        out_ += character.length;
        ++position_;
        return c + character.length;
    }

    // The same for a character of the table; returns the bytes a letter combination used
    // beyond it.
    std::size_t tableCharacter(const char* c, std::size_t length, char32_t input)
    {
        currentChar_ = {c, length};
        // Piece starts as CurrentChar and the rule, if any, replaces it: the slot holds the
        // outcome of both.
        piece_ = slots_[input].piece();
        std::size_t used = 0;
        if constexpr (kCombinations) {
            if (followers_[triggers_[input] * 256u + byteAt(c + length)] != 0)
                used = combine(input, c + length);
        }
        std::memcpy(out_, piece_.data(), kSlotCopy);
        out_ += piece_.size();
        ++position_;
        return used;
    }

    // The rule set's letter combinations, on the variables held here: the same steps as
    // RuleSet::applyCombinations takes on the state.
    std::size_t combine(char32_t input, const char* following)
    {
        const RuleSet::Combination* match =
            rules_.matchCombination(input, {following, static_cast<std::size_t>(end_ - following)});
        if (match == nullptr)
            return 0;
        piece_ = match->output.piece();
        position_ += match->extraCharacters; // ConsumeFollowing
        return match->rest.size();
    }

#if defined(__SSE2__)
    // Whether a block starts at `p`: 16 bytes of ASCII and two-byte characters, for a rule set
    // whose combinations all have group patterns, with room to read as far past it as the
    // longest pattern reaches. A block has at most kBlock characters: take one only while
    // that many remain.
    bool blockAt(const char* p, unsigned& starts) const
    {
        return blocks_ && p > text_ && end_ - p >= blockReach_ &&
               decidedEnd_ - p >= static_cast<std::ptrdiff_t>(kBlock) &&
               position_ + std::int64_t{kBlock} - 1 <= sourceLength_ &&
               utf8::detail::simpleBlockStarts(p, starts);
    }

    // Whether the next 32 bytes are ASCII and the rule set has steps for such runs.
    bool asciiAt(const char* p) const
    {
        constexpr auto kAsciiBlock = static_cast<std::ptrdiff_t>(AsciiBlocks::kBlock);
        if (ascii_ == nullptr || decidedEnd_ - p < kAsciiBlock)
            return false;
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kBlock));
        return _mm_movemask_epi8(_mm_or_si128(first, second)) == 0;
    }

    // A run of blocks of 32 bytes; `p` where there is none.
    template <class Blocks> const char* fastRun(const Blocks& blocks, const char* p)
    {
        const BlockRun run =
            blocks.convert(p, decidedEnd_, end_, std::int64_t{sourceLength_} - position_ + 1, out_);
        if (run.characters == 0)
            return p;
        out_ = run.out;
        position_ += run.characters;
        currentChar_ = {run.lastStep, run.lastLength};
        piece_ = slots_[run.lastSlot].piece();
        return run.next;
    }

    // A block read and planned: what each byte writes.
    struct PreparedBlock
    {
        const char* at;
        BlockPlan plan;
        alignas(16) std::uint16_t slots[kBlock];
    };

    // The steps for the characters of the blocks from `p` on, each block all at once: each
    // byte writes one slot, the empty one where it adds nothing. Each block is read before
    // the one before it is written: a store whose address waits on a load holds up every
    // later load on cores that don't let a load pass a store of unknown address, so reading
    // first lets the blocks overlap. Returns where the next character starts.
    const char* blocks(const char* p, unsigned starts)
    {
        PreparedBlock prepared[2];
        std::size_t current = 0;
        prepare(prepared[current], p, starts);
        for (;;) {
            PreparedBlock& block = prepared[current];
            position_ += static_cast<std::int32_t>(utf8::detail::bitCount(block.plan.starts));
            const char* const next = block.at + block.plan.bytes;
            // Back to the steps for runs of 32 bytes where one may start.
            if (twoByte_ != nullptr || asciiAt(next) || !blockAt(next, starts)) {
                write(block);
                finishBlocks(block);
                return next;
            }
            prepare(prepared[current ^ 1], next, starts);
            write(block);
            current ^= 1;
        }
    }

    void prepare(PreparedBlock& block, const char* p, unsigned starts) const
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        block.at = p;
        block.plan = BlockPlan{starts, kBlock};
        // A lead byte that ends the block goes with the next one. Half of all blocks of
        // Cyrillic end so, at random: no branch.
        const unsigned leadAtEnd = byteAt(p + kBlock - 1) >= 0xC0 ? 1 : 0;
        block.plan.starts &= ~(std::uint64_t{leadAtEnd} << (kBlock - 1));
        block.plan.bytes = kBlock - leadAtEnd;
        BlockLanes slots = plainSlots(bytes);
        if constexpr (kCombinations)
            slots = withCombinations(p, slots, block.plan);
        _mm_store_si128(reinterpret_cast<__m128i*>(block.slots), slots.low);
        _mm_store_si128(reinterpret_cast<__m128i*>(block.slots + 8), slots.high);
    }

    void write(PreparedBlock& block)
    {
        if (units_ != nullptr)
            writeUnits(block);
        else
            writeSlots(block);
    }

    // Each piece in one 32-bit store, all loads first, so that no store address waits on a
    // load made after an earlier store. The slot numbers are read back from memory: taking
    // them out of the vector register one by one (pextrw) costs several times as much on
    // common x86 cores.
    void writeUnits(PreparedBlock& block)
    {
        asm("" : "+m"(block.slots));
        std::uint32_t units[kBlock];
#pragma GCC unroll 16
        for (std::size_t i = 0; i < kBlock; ++i)
            units[i] = units_[block.slots[i]];
#pragma GCC unroll 16
        for (std::size_t i = 0; i < kBlock; ++i) {
            std::memcpy(out_, &units[i], sizeof units[i]);
            out_ += units[i] >> 24;
        }
    }

    // Pieces too long for a unit: each slot whole.
    void writeSlots(const PreparedBlock& block)
    {
        for (std::size_t i = 0; i < kBlock; ++i) {
            const RuleSet::PieceSlot& slot = slots_[block.slots[i]];
            std::memcpy(out_, &slot, kSlotCopy);
            out_ += slot.size;
        }
    }

    // Every character of the blocks took a step, so Position has moved past them all;
    // CurrentChar and Piece are those of the last step, since nothing reads them in between.
    void finishBlocks(const PreparedBlock& last)
    {
        const auto steps = static_cast<unsigned>(last.plan.starts & ~last.plan.covered);
        const auto at = static_cast<std::size_t>(31 - __builtin_clz(steps));
        const std::size_t length = byteAt(last.at + at) < 0x80 ? 1 : 2;
        currentChar_ = {last.at + at, length};
        const std::size_t writer = (last.plan.taken >> at & 1u) != 0 ? at : at + length - 1;
        piece_ = slots_[last.slots[writer]].piece();
    }

    // The slots of a block with its letter combinations: a combination's piece at its first
    // byte, nothing for the bytes it takes up.
    BlockLanes withCombinations(const char* p, BlockLanes slots, BlockPlan& plan) const
    {
        // Made on first use: most calls of the steps on Latin text never need it.
        if (!groups_)
            groups_.emplace(rules_.groupPatterns());
        const GroupMatches matches = groups_->find(p);
        takeGroups(matches.spans, plan);
        const __m128i zero = _mm_setzero_si128();
        const __m128i empty = _mm_set1_epi16(RuleSet::kEmptySlot);
        const BlockLanes taken = maskLanes(static_cast<unsigned>(plan.taken));
        const BlockLanes covered = maskLanes(static_cast<unsigned>(plan.covered));
        const auto half = [&](__m128i plain, __m128i pattern, __m128i isTaken, __m128i isCovered) {
            return select(isCovered, empty, select(isTaken, _mm_add_epi16(pattern, empty), plain));
        };
        return {
            half(slots.low, _mm_unpacklo_epi8(matches.patterns, zero), taken.low, covered.low),
            half(slots.high, _mm_unpackhi_epi8(matches.patterns, zero), taken.high, covered.high)};
    }

#else
    bool blockAt(const char*, unsigned&) const
    {
        return false;
    }
    const char* blocks(const char* p, unsigned)
    {
        return p;
    }
#endif

    ConversionState& state_;
    const RuleSet& rules_;
    const RuleSet::PieceSlot* const slots_;
    const std::uint32_t* const units_;
    const AsciiBlocks* const ascii_ = allowed(VectorPaths::Avx2) ? rules_.asciiBlocks() : nullptr;
    const TwoByteBlocks* const twoByte_ =
        allowed(VectorPaths::Avx2) ? rules_.twoByteBlocks() : nullptr;
    const bool blocks_ =
        allowed(VectorPaths::Sse2) && (!kCombinations || !rules_.groupPatterns().empty());
    const std::ptrdiff_t blockReach_ =
        static_cast<std::ptrdiff_t>(kBlock + rules_.longestPattern() - 1);
    const std::uint8_t* const triggers_;
    const std::uint8_t* const followers_;
    const char* const text_;
    const char* const end_;
    const char* const decidedEnd_;
    char* out_;
    const std::int32_t sourceLength_;
    std::int32_t position_;
    std::string_view currentChar_;
    std::string_view piece_;
#if defined(__SSE2__)
    mutable std::optional<GroupFinder> groups_;
#endif
};

} // namespace

void limitVectorPaths(VectorPaths highest)
{
    gVectorPaths.store(highest, std::memory_order_relaxed);
}

std::size_t outputBound(const ConversionState& state, const RuleSet& rules)
{
    return state.SourceText.size() * rules.growthFactor() + kSlotCopy;
}

StepsEnd runCharacterSteps(ConversionState& state, const RuleSet& rules, char* out,
                           std::size_t decidedBytes)
{
    return runCharacterSteps(state, rules, out, decidedBytes, state.SourceText);
}

StepsEnd runCharacterSteps(ConversionState& state, const RuleSet& rules, char* out,
                           std::size_t decidedBytes, std::string_view text)
{
    decidedBytes = std::min(decidedBytes, text.size());
    if (rules.hasCombinations())
        return Steps<true>(state, rules, out, text, decidedBytes).run();
    return Steps<false>(state, rules, out, text, decidedBytes).run();
}

} // namespace viralon::detail
