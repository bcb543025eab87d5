#include "PassSteps.h"

#include "Utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace viralon::detail {

namespace {

// Every piece the rule set gives starts a 16-byte slot: copy the whole slot in one move and
// let the next piece overwrite what lies past this one.
constexpr std::size_t kSlotCopy = sizeof(RuleSet::PieceSlot);
static_assert(offsetof(RuleSet::PieceSlot, bytes) == 0);

constexpr std::size_t kBlock = 16;

unsigned char byteAt(const char* p)
{
    return static_cast<unsigned char>(*p);
}

// The code point of the character that starts at each byte of a block that
// utf8::detail::simpleBlockStarts accepted; entries between characters mean nothing. Reads
// one byte past the block.
[[gnu::always_inline]] inline void blockCodePoints(const char* p,
                                                   std::uint16_t (&codePoints)[kBlock])
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i lead = _mm_cmplt_epi8(bytes, zero); // 0x80 and up: a lead, in such a block
    const auto half = [&](__m128i b, __m128i n, __m128i isLead) {
        const __m128i twoByte =
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b, _mm_set1_epi16(0x1F)), 6),
                         _mm_and_si128(n, _mm_set1_epi16(0x3F)));
        return _mm_or_si128(_mm_and_si128(isLead, twoByte), _mm_andnot_si128(isLead, b));
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(codePoints),
                     half(_mm_unpacklo_epi8(bytes, zero), _mm_unpacklo_epi8(next, zero),
                          _mm_unpacklo_epi8(lead, lead)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(codePoints + 8),
                     half(_mm_unpackhi_epi8(bytes, zero), _mm_unpackhi_epi8(next, zero),
                          _mm_unpackhi_epi8(lead, lead)));
#else
    for (std::size_t i = 0; i < kBlock; ++i) {
        const unsigned b = byteAt(p + i);
        codePoints[i] = static_cast<std::uint16_t>(
            b < 0x80 ? b : ((b & 0x1Fu) << 6) | (byteAt(p + i + 1) & 0x3Fu));
    }
#endif
}

// Finds in a block the bytes where a letter combination may start: a byte that can begin a
// combination, followed by one that can come second. Letter case is folded first (setting bit
// 0x20), which keeps the sets small; what it lets through in excess the full test sorts out.
class CombinationHeads
{
public:
    void prepare(const std::vector<std::array<char, 2>>& heads)
    {
        std::vector<char> firsts;
        std::vector<char> seconds;
        for (const auto& head : heads) {
            addFolded(firsts, head[0]);
            addFolded(seconds, head[1]);
        }
#if defined(__SSE2__)
        if (heads.empty() || firsts.size() > kMaxBytes || seconds.size() > kMaxBytes)
            return;
        firstCount_ = firsts.size();
        secondCount_ = seconds.size();
        for (std::size_t i = 0; i < firstCount_; ++i)
            firsts_[i] = _mm_set1_epi8(firsts[i]);
        for (std::size_t i = 0; i < secondCount_; ++i)
            seconds_[i] = _mm_set1_epi8(seconds[i]);
#endif
    }

    bool ready() const
    {
        return firstCount_ != 0;
    }

    // A bit for each byte of the block at `p` where a combination may start; reads one byte
    // past the block.
    unsigned find(const char* p) const
    {
#if defined(__SSE2__)
        const __m128i fold = _mm_set1_epi8(0x20);
        const __m128i bytes =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), fold);
        const __m128i next =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), fold);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
            anyOf(bytes, firsts_, firstCount_), anyOf(next, seconds_, secondCount_))));
#else
        (void)p;
        return 0xFFFF;
#endif
    }

private:
    static constexpr std::size_t kMaxBytes = 8;

    static void addFolded(std::vector<char>& set, char byte)
    {
        const char folded = static_cast<char>(byte | 0x20);
        if (std::find(set.begin(), set.end(), folded) == set.end())
            set.push_back(folded);
    }

    std::size_t firstCount_ = 0;
    std::size_t secondCount_ = 0;
#if defined(__SSE2__)
    static __m128i anyOf(__m128i bytes, const __m128i* set, std::size_t count)
    {
        __m128i found = _mm_setzero_si128();
        for (std::size_t i = 0; i < count; ++i)
            found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, set[i]));
        return found;
    }

    __m128i firsts_[kMaxBytes];
    __m128i seconds_[kMaxBytes];
#endif
};

std::size_t lengthOf(std::uint16_t codePoint)
{
    return codePoint < 0x80 ? 1 : 2;
}

// The per-character steps with the variables that change per character held where the compiler
// can keep them in registers. They go to the state whenever a rule needs it and at the end, so
// the state sees the same values, step for step. Rule sets without letter combinations get a
// loop without their test.
template <bool kCombinations> class Steps
{
public:
    Steps(ConversionState& state, const RuleSet& rules, char* out)
        : state_(state), rules_(rules), slots_(rules.pieceSlots()), triggers_(rules.triggers()),
          followers_(rules.followers()), text_(state.SourceText.c_str()),
          end_(text_ + state.SourceText.size()), out_(out), sourceLength_(state.SourceLength),
          position_(state.Position), currentChar_(state.CurrentChar), piece_(state.Piece)
    {
        if constexpr (kCombinations)
            heads_.prepare(rules.asciiCombinationHeads());
    }

    StepsEnd run()
    {
        // c_str(): the terminating NUL makes text[size] readable, for the look one byte ahead.
        const char* p = text_;
        while (position_ <= sourceLength_) {
            // Most text is ASCII and two-byte characters: take it a block at a time, finding
            // where characters start and what they are in one go.
            // A block has at most kBlock characters: take one only while that many remain.
            unsigned starts = 0;
            if (p > text_ && end_ - p >= static_cast<std::ptrdiff_t>(kBlock) &&
                position_ + std::int64_t{kBlock} - 1 <= sourceLength_ &&
                utf8::detail::simpleBlockStarts(p, starts)) {
                // A lead byte that ends the block goes with the next one.
                const bool leadAtEnd = byteAt(p + kBlock - 1) >= 0xC0;
                if (leadAtEnd)
                    starts &= (1u << (kBlock - 1)) - 1;
                p = block(p, starts, leadAtEnd ? kBlock - 1 : kBlock);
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

    // 4.2 to 4.5 for a character of a block that no combination can take, leaving CurrentChar
    // and Piece to be set after the block's last character, since nothing reads them between.
    void plainStep(std::uint16_t input)
    {
        const RuleSet::PieceSlot& slot = slots_[input];
        std::memcpy(out_, &slot, kSlotCopy);
        out_ += slot.size;
        ++position_;
    }

    // The characters of a block, one per bit of `starts`; returns where the next one starts.
    const char* block(const char* p, unsigned starts, std::size_t blockBytes)
    {
        std::uint16_t codePoints[kBlock];
        blockCodePoints(p, codePoints);
        if constexpr (kCombinations) {
            // Only where a combination's first two bytes stand can a combination start; the
            // other characters take the plain steps.
            const unsigned candidates = heads_.ready() ? starts & heads_.find(p) : starts;
            unsigned at = 0;
            bool lastPlain = true;
            while (starts != 0) {
                at = static_cast<unsigned>(__builtin_ctz(starts));
                lastPlain = (candidates >> at & 1u) == 0;
                if (lastPlain) {
                    plainStep(codePoints[at]);
                    starts &= starts - 1;
                    continue;
                }
                const std::size_t length = lengthOf(codePoints[at]);
                const std::size_t next =
                    at + length + tableCharacter(p + at, length, codePoints[at]);
                if (next >= blockBytes)
                    return p + next;
                starts &= ~((1u << next) - 1); // past what a combination used
            }
            if (lastPlain) {
                currentChar_ = {p + at, lengthOf(codePoints[at])};
                piece_ = slots_[codePoints[at]].piece();
            }
        } else {
            // The same steps, with CurrentChar and Piece taken from the last character only,
            // since nothing reads them in between.
            unsigned at = 0;
            for (; starts != 0; starts &= starts - 1) {
                at = static_cast<unsigned>(__builtin_ctz(starts));
                plainStep(codePoints[at]);
            }
            currentChar_ = {p + at, lengthOf(codePoints[at])};
            piece_ = slots_[codePoints[at]].piece();
        }
        return p + blockBytes;
    }

    ConversionState& state_;
    const RuleSet& rules_;
    const RuleSet::PieceSlot* const slots_;
    const std::uint8_t* const triggers_;
    const std::uint8_t* const followers_;
    const char* const text_;
    const char* const end_;
    char* out_;
    const std::int32_t sourceLength_;
    std::int32_t position_;
    std::string_view currentChar_;
    std::string_view piece_;
    CombinationHeads heads_;
};

} // namespace

std::size_t outputBound(const ConversionState& state, const RuleSet& rules)
{
    return state.SourceText.size() * rules.growthFactor() + kSlotCopy;
}

StepsEnd runCharacterSteps(ConversionState& state, const RuleSet& rules, char* out)
{
    if (rules.hasCombinations())
        return Steps<true>(state, rules, out).run();
    return Steps<false>(state, rules, out).run();
}

} // namespace viralon::detail
