// The word-scan kernel's run over the text.
#include "conversion/kernels/WordScan.h"

#include "conversion/Letters.h"
#include "conversion/Utf8.h"
#include "conversion/rules/RuleSet.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <tuple>
#include <utility>

namespace viralon::kernels {

namespace {

constexpr char32_t kTableSize = WordScan::kTableSize;

// What a step needs to know of a character beside the current one.
class Neighbours
{
public:
    using Slots = std::vector<WordScan::Slot>;
    explicit Neighbours(const Slots& slots) : slots_(slots) {}

    bool isWord(char32_t c) const
    {
        return c < kTableSize ? (slots_[c].flags & WordScan::kWord) != 0 : isWordCharacter(c);
    }
    bool isCapital(char32_t c) const
    {
        return c < kTableSize ? (slots_[c].flags & WordScan::kCapital) != 0 : letters::isCapital(c);
    }

    LetterCase caseOf(char32_t c) const
    {
        if (c >= kTableSize)
            return letterCase(c);
        const std::uint8_t flags = slots_[c].flags;
        if ((flags & WordScan::kWord) == 0)
            return LetterCase::None;
        return (flags & WordScan::kCapital) != 0 ? LetterCase::Capital : LetterCase::Small;
    }

    bool inCapitals(std::uint8_t flags, char32_t before, char32_t after) const
    {
        return (flags & WordScan::kCapital) != 0
                   ? capitalInCapitals(caseOf(before), caseOf(after))
                   : caselessInCapitals(caseOf(before), caseOf(after));
    }

    // Which form of a context rule's replacement a character with `flags` takes between `before`
    // and `after`.
    WordScan::Form formOf(std::uint8_t flags, char32_t before, char32_t after) const
    {
        if ((flags & (WordScan::kCapital | WordScan::kCaseless)) == 0)
            return WordScan::kSmall;
        if (inCapitals(flags, before, after))
            return WordScan::kCapitals;
        return (flags & WordScan::kCapital) != 0 ? WordScan::kFirstCapital : WordScan::kSmall;
    }

    // Which of its own two forms a character with `flags` takes (see slotForms).
    WordScan::Form slotFormOf(std::uint8_t flags, char32_t before, char32_t after) const
    {
        const bool formed = (flags & WordScan::kFormed) != 0;
        return formed && inCapitals(flags, before, after) ? WordScan::kCapitals : WordScan::kSmall;
    }

private:
    const Slots& slots_;
};

// The rule for a neighbour from U+0800 on: one that names it, else `otherwise` (the start or
// the end of a word, as such a character is no word character).
std::uint8_t beyondRule(const std::vector<std::pair<char32_t, std::uint8_t>>& rules,
                        char32_t neighbour, std::uint8_t otherwise)
{
    if (rules.empty())
        return otherwise;
    const char32_t small = letters::small(neighbour);
    for (const auto& [named, rule] : rules) {
        if (named == small)
            return rule;
    }
    return otherwise;
}

// Whether two bytes make a well-formed two-byte character. Both tests are joined by a bitwise
// and, not a branch: ASCII and two-byte characters take turns at every word's edge in Russian
// text, and a branch on the first test is missed at about every fifth character.
inline bool makeTwoBytes(unsigned first, unsigned second)
{
    return (first - 0xC2 <= 0xDF - 0xC2) & ((second & 0xC0) == 0x80);
}

// Whether a character needs the full decoder: a byte from 0x80 on that leads no two-byte
// character. One comparison, so that no branch on the first byte alone comes of it.
inline bool isLongOrMalformed(unsigned first, bool twoBytes)
{
    return (first >> 7) > static_cast<unsigned>(twoBytes);
}

// `yes` where `condition` holds, else `no`, by a mask: a compiler turns the plain conditional
// into a branch, which the mix of ASCII and two-byte characters makes miss often.
inline char32_t pick(bool condition, char32_t yes, char32_t no)
{
    const char32_t mask = 0u - static_cast<char32_t>(condition);
    return (yes & mask) | (no & ~mask);
}

// The code point of the character at the start of two bytes as firstTwoBytes reads them,
// where it is ASCII (whatever the second byte) or a well-formed character of two bytes; 0xFFFF
// for any other.
const std::array<std::uint16_t, 0x10000>& shortCharacterCodes()
{
    static const std::array<std::uint16_t, 0x10000> codes = [] {
        std::array<std::uint16_t, 0x10000> found;
        found.fill(0xFFFF);
        for (unsigned first = 0; first < 0x80; ++first) {
            for (unsigned second = 0; second < 0x100; ++second)
                found[first | second << 8] = static_cast<std::uint16_t>(first);
        }
        for (unsigned first = 0xC2; first <= 0xDF; ++first) {
            for (unsigned second = 0x80; second <= 0xBF; ++second)
                found[first | second << 8] =
                    static_cast<std::uint16_t>((first & 0x1F) << 6 | (second & 0x3F));
        }
        return found;
    }();
    return codes;
}

// The two bytes at `p`, the first in the low eight bits.
inline unsigned firstTwoBytes(const char* p)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t bytes;
        std::memcpy(&bytes, p, 2);
        return bytes;
    } else {
        return static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8;
    }
}

// A character, and its slot in the table: the last slot for any the table does not hold.
struct Character
{
    char32_t codePoint;
    std::size_t length;
    char32_t slot;
};

// As decodeShort, where at least four bytes are left from `p`.
inline Character decodeWithSlot(const char* p, const char* end)
{
    const auto first = static_cast<unsigned char>(p[0]);
    const auto second = static_cast<unsigned char>(p[1]);
    const bool twoBytes =
        static_cast<unsigned>(first - 0xC2) <= 0xDF - 0xC2 && (second & 0xC0) == 0x80;
    if (first >= 0x80 && !twoBytes) [[unlikely]] {
        const utf8::Character c = utf8::decode(p, end);
        return {c.codePoint, c.length, c.codePoint < kTableSize ? c.codePoint : kTableSize};
    }
    const char32_t pair = static_cast<char32_t>(((first & 0x1F) << 6) | (second & 0x3F));
    const char32_t c = twoBytes ? pair : first;
    return {c, twoBytes ? 2u : 1u, c};
}

void copyCharacter(const char* at, std::size_t length, const char* end, char*& out)
{
    // Four bytes in one move where the text has them; a character is at most four long.
    if (end - at >= 4)
        std::memcpy(out, at, 4);
    else
        std::memcpy(out, at, length);
    out += length;
}

} // namespace

// Tried in the steps' order: endings, the character before, the start of a word, the character
// after, the end of a word; else the plain rule.
BlockRun WordScan::contextStep(const Slot& slot, const Step& step, char* out) const
{
    const Neighbours neighbours(slots_);
    const ContextRules& rules = context_[slot.context];
    const Form form = neighbours.formOf(slot.flags, step.before, step.next);
    const std::size_t next = step.after >= step.end   ? kEndOfText
                             : step.next < kTableSize ? step.next
                                                      : kBeyondTable;
    const std::uint8_t byNext =
        next == kBeyondTable
            ? beyondRule(rules.beyondAfter, step.next, rules.byCharacterAfter[kBeyondTable])
            : rules.byCharacterAfter[next];
    if (rules.endingMayFollow[next] != 0) {
        for (const Ending& ending : rules.endings) {
            if (const char* behind = endingAfter(ending, step)) {
                write(ending.replacement, form, out);
                return {behind, out};
            }
        }
    }
    // The first rule that holds, by the character before, else by the one after, else the
    // plain rule: looked up without a branch, as which one holds is hard to foresee.
    std::uint8_t rule =
        step.before < kTableSize
            ? rules.byCharacterBefore[step.before]
            : beyondRule(rules.beyondBefore, step.before, rules.byCharacterBefore[kBeyondTable]);
    rule = rule != 0 ? rule : byNext;
    rule = rule != 0 ? rule : rules.plain;
    if (rule != 0)
        write(rules.replacements[rule - 1], form, out);
    else
        write(slot.plain, kSmall, out); // the character itself
    return {step.after, out};
}

BlockRun WordScan::groupStep(const Slot& slot, const Step& step, char* out) const
{
    const Neighbours neighbours(slots_);
    for (const Group& group : groups_[slot.groups]) {
        const char* p = step.after;
        bool matches = true;
        for (const char32_t expected : group.rest) {
            if (p >= step.end) {
                matches = false;
                break;
            }
            const utf8::Character c = utf8::decode(p, step.end);
            matches = letters::small(c.codePoint) == expected;
            if (!matches)
                break;
            p += c.length;
        }
        if (!matches)
            continue;
        // A capital looks at the character right after it; one without case past the group.
        const bool caseless = (slot.flags & kCaseless) != 0;
        const char32_t next = !caseless      ? step.next
                              : p < step.end ? utf8::decode(p, step.end).codePoint
                                             : 0;
        write(group.replacement, neighbours.formOf(slot.flags, step.before, next), out);
        return {p, out};
    }
    return {nullptr, out};
}

// Where the text after the ending starts, if the ending is there, follows a letter and ends
// its word; else null.
const char* WordScan::endingAfter(const Ending& ending, const Step& step) const
{
    const Neighbours neighbours(slots_);
    if (!neighbours.isWord(step.before))
        return nullptr;
    const char* p = step.after;
    for (const char32_t expected : ending.rest) {
        if (p >= step.end)
            return nullptr;
        const utf8::Character c = utf8::decode(p, step.end);
        if (letters::small(c.codePoint) != expected)
            return nullptr;
        p += c.length;
    }
    if (p < step.end && neighbours.isWord(utf8::decode(p, step.end).codePoint))
        return nullptr;
    return p;
}

// The character at `p`, without a branch between ASCII and two-byte characters, which take
// turns at every word's edge in Russian text.
inline utf8::Character decodeShort(const char* p, const char* end)
{
    const auto first = static_cast<unsigned char>(p[0]);
    const auto second = end - p >= 2 ? static_cast<unsigned char>(p[1]) : 0u;
    const bool twoBytes = makeTwoBytes(first, second);
    if (isLongOrMalformed(first, twoBytes)) [[unlikely]]
        return utf8::decode(p, end);
    const char32_t pair = static_cast<char32_t>(((first & 0x1F) << 6) | (second & 0x3F));
    return {pick(twoBytes, pair, first), 1u + twoBytes};
}

void WordScan::plainStretch(Cursor& cursor, const char* const stop) const
{
    if (cursor.current >= kTableSize)
        return;
    const Slot* const slots = slots_.data();
    const std::uint16_t* const shortCodes = shortCharacterCodes().data();
    const char* at = cursor.at;
    char* out = cursor.out;
    std::uint32_t length = cursor.length;
    std::uint16_t beforeTriggers = cursor.beforeTriggers;
    // The characters go by their slots: a slot's place in the table is its code point.
    const Slot* slot = &slots[cursor.current];
    const Slot* beforeSlot = nullptr; // none until the first step: the cursor's `before` stands
    while (at < stop) {
        // The character after, where it is ASCII or two bytes long; the caller takes any other.
        const char* const after = at + length;
        const unsigned bytes = firstTwoBytes(after);
        const char32_t following = shortCodes[bytes];
        if (following >= kTableSize) [[unlikely]]
            break;
        const Slot& next = slots[following];
        if (((slot->needsBefore & beforeTriggers) | (slot->needsAfter & next.triggersAfter)) != 0)
            [[unlikely]]
            break;
        write(slot->plain, kSmall, out);
        beforeSlot = slot;
        beforeTriggers = slot->triggersBefore;
        slot = &next;
        // Here a byte from 0x80 on leads two: the length from it alone lets the next character's
        // bytes be read without waiting for this one's second byte.
        length = 1u + ((bytes & 0x80u) >> 7);
        at = after;
    }
    const char32_t before =
        beforeSlot != nullptr ? static_cast<char32_t>(beforeSlot - slots) : cursor.before;
    cursor = {at, out, static_cast<char32_t>(slot - slots), length, before, beforeTriggers};
}

BlockRun WordScan::run(const char* at, const TextBounds& bounds, char* out,
                       std::span<const Kernel* const>) const
{
    if (at == bounds.begin)
        return {at, out};
    const Neighbours neighbours(slots_);
    const Slot* const slots = slots_.data();
    const char* const end = bounds.end;
    const char* const decidedEnd = bounds.decidedEnd;
    char32_t before = utf8::characterBefore(at, bounds.begin);
    const char* p = at;
    // The slot of a neighbour, beyond the table's end for any character it does not hold.
    const auto slotOf = [slots](char32_t c) { return &slots[c < kTableSize ? c : kTableSize]; };
    std::uint16_t beforeTriggers = slotOf(before)->triggersBefore;
    // Each character is decoded once: as the one after, then as the current one.
    utf8::Character current = decodeShort(p, end);
    // Where the fast stretch must stop: it reads up to four bytes past a character's start
    // without a check.
    const bool plainStretches = groups_.size() == 1;
    const char* const fastEnd = end - at >= 4 ? std::min(decidedEnd, end - 4) : at;
    while (p < decidedEnd) {
        // The common stretch: characters below U+0800, four bytes or more from the end. Most
        // take their plain replacement without a look at their neighbours.
        while (p < fastEnd) {
            // Not where letters start combinations (Latin text read back): there the stretch
            // would end at almost every letter, and costs more than it saves.
            if (plainStretches && current.codePoint < kTableSize) {
                Cursor cursor{p,
                              out,
                              current.codePoint,
                              static_cast<std::uint32_t>(current.length),
                              before,
                              beforeTriggers};
                plainStretch(cursor, fastEnd);
                p = cursor.at;
                out = cursor.out;
                current = {cursor.current, cursor.length};
                before = cursor.before;
                beforeTriggers = cursor.beforeTriggers;
            }
            if (p >= fastEnd || current.codePoint >= kTableSize)
                break;
            const char* const after = p + current.length;
            const Character following = decodeWithSlot(after, end);
            const Slot& slot = slots[current.codePoint];
            const unsigned undecided = (slot.needsBefore & beforeTriggers) |
                                       (slot.needsAfter & slots[following.slot].triggersAfter);
            const char* stepEnd = after;
            if (undecided == 0) [[likely]] {
                write(slot.plain, kSmall, out);
            } else {
                const Step step{p, after, end, before, following.codePoint};
                BlockRun done{nullptr, out};
                if ((slot.flags & kHeadsGroup) != 0)
                    done = groupStep(slot, step, out);
                if (done.next == nullptr && (slot.flags & kContextual) != 0)
                    done = contextStep(slot, step, out);
                if (done.next == nullptr)
                    write(slot.plain, neighbours.slotFormOf(slot.flags, before, step.next), out);
                else
                    std::tie(stepEnd, out) = std::pair(done.next, done.out);
            }
            if (stepEnd == after) [[likely]] {
                before = current.codePoint;
                beforeTriggers = slot.triggersBefore;
                current = {following.codePoint, following.length};
            } else {
                before = utf8::characterBefore(stepEnd, bounds.begin);
                beforeTriggers = slotOf(before)->triggersBefore;
                current = stepEnd < end ? decodeShort(stepEnd, end) : utf8::Character{0, 0};
            }
            p = stepEnd;
        }
        if (p >= decidedEnd)
            break;
        // One step of any other kind.
        const char* const after = p + current.length;
        const utf8::Character following =
            after < end ? decodeShort(after, end) : utf8::Character{0, 0};
        const char* stepEnd = after;
        const Slot& slot = *slotOf(current.codePoint);
        if (current.codePoint >= kTableSize) {
            if (const Slot* beyondSlot = beyond(current.codePoint))
                write(beyondSlot->plain,
                      neighbours.slotFormOf(beyondSlot->flags, before, following.codePoint), out);
            else
                copyCharacter(p, current.length, end, out);
        } else {
            const Step step{p, after, end, before, following.codePoint};
            BlockRun done{nullptr, out};
            if ((slot.flags & kHeadsGroup) != 0)
                done = groupStep(slot, step, out);
            if (done.next == nullptr && (slot.flags & kContextual) != 0)
                done = contextStep(slot, step, out);
            if (done.next == nullptr)
                write(slot.plain, neighbours.slotFormOf(slot.flags, before, step.next), out);
            else
                std::tie(stepEnd, out) = std::pair(done.next, done.out);
        }
        if (stepEnd == after) {
            before = current.codePoint;
            beforeTriggers = slot.triggersBefore;
            current = following;
        } else {
            before = utf8::characterBefore(stepEnd, bounds.begin);
            beforeTriggers = slotOf(before)->triggersBefore;
            current = stepEnd < end ? decodeShort(stepEnd, end) : utf8::Character{0, 0};
        }
        p = stepEnd;
    }
    return {p, out};
}

} // namespace viralon::kernels
