#include "PassSteps.h"

#include "Utf8.h"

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
void blockCodePoints(const char* p, std::uint16_t (&codePoints)[kBlock])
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
        : state_(state), rules_(rules), slots_(rules.slots()), triggers_(rules.triggers()),
          followers_(rules.followers()), text_(state.SourceText.c_str()),
          end_(text_ + state.SourceText.size()), out_(out), sourceLength_(state.SourceLength),
          position_(state.Position), currentChar_(state.CurrentChar), piece_(state.Piece)
    {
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

    std::size_t combine(char32_t input, const char* following)
    {
        state_.Position = position_;
        state_.CurrentChar = currentChar_;
        state_.Piece = piece_;
        const std::size_t used =
            rules_.applyCombinations(state_, input, static_cast<std::size_t>(following - text_));
        position_ = state_.Position;
        piece_ = state_.Piece;
        return used;
    }

    // The characters of a block, one per bit of `starts`; returns where the next one starts.
    const char* block(const char* p, unsigned starts, std::size_t blockBytes)
    {
        std::uint16_t codePoints[kBlock];
        blockCodePoints(p, codePoints);
        if constexpr (kCombinations) {
            for (; starts != 0; starts &= starts - 1) {
                const unsigned at = static_cast<unsigned>(__builtin_ctz(starts));
                const std::size_t length = lengthOf(codePoints[at]);
                // Leave the block after a combination rather than mask off what it used: the
                // mask would then wait on every lookup.
                if (const std::size_t used = tableCharacter(p + at, length, codePoints[at]))
                    return p + at + length + used;
            }
        } else {
            // The same steps, with CurrentChar and Piece taken from the last character only,
            // since nothing reads them in between.
            unsigned at = 0;
            for (; starts != 0; starts &= starts - 1) {
                at = static_cast<unsigned>(__builtin_ctz(starts));
                const RuleSet::PieceSlot& slot = slots_[codePoints[at]];
                std::memcpy(out_, &slot, kSlotCopy);
                out_ += slot.size;
                ++position_;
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
