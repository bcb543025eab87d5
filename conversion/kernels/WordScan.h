#pragma once

#include "conversion/kernels/Kernel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace viralon {
class RuleSet;
}

namespace viralon::kernels {

// The steps for rule sets whose capitals follow the word (the transliteration schemes and
// their ways back), one character at a time but from tables: each character below U+0800 has
// its replacement in small letters, with its first letter a capital and in capitals, ready; the
// characters that context rules or letter combinations name carry them, with their
// neighbours' small forms to compare. It needs no vector unit, and serves such rule sets whose
// context rules are for characters below U+0800 and whose replacements fit 16 bytes; the character
// before a run must be in the text it is given.
class WordScan final : public Kernel
{
public:
    static constexpr std::string_view kName = "word-scan";
    // Characters below this have a slot of their own; one more slot stands for all others.
    static constexpr char32_t kTableSize = 0x800;

    static Compiled compile(const RuleSet& rules);

    std::string_view name() const override { return kName; }
    bool mayStartAt(const char* at, const TextBounds& bounds) const override
    {
        return at > bounds.begin;
    }
    BlockRun run(const char* at, const TextBounds& bounds, char* out,
                 std::span<const Kernel* const> preferred) const override;

    // A replacement in its three forms, each in a 16-byte slot that a writer copies in one move.
    static constexpr std::size_t kReplacementBytes = 16;
    struct Forms
    {
        std::array<std::array<char, kReplacementBytes>, 3> bytes{};
        std::array<std::uint8_t, 3> size{};
    };
    enum Form : std::uint8_t
    {
        kSmall,
        kFirstCapital,
        kCapitals,
    };

    // The context rules of one character (as the current one). The rules on its neighbours are
    // looked up by the neighbour as written: the first rule that holds for it, the start or
    // the end of a word among them, as 1 + an index into `replacements`, or 0 for none.
    struct Ending
    {
        std::vector<char32_t> rest; // small forms of the ending's characters after the first
        Forms replacement;
    };
    static constexpr std::size_t kBeyondTable = 0x800; // any character from U+0800 on
    static constexpr std::size_t kEndOfText = 0x801;   // no character after
    struct ContextRules
    {
        std::vector<Ending> endings;
        // By the character after, as for byCharacterAfter: whether an ending may start here.
        std::vector<std::uint8_t> endingMayFollow;
        std::vector<Forms> replacements;
        std::vector<std::uint8_t> byCharacterBefore; // kBeyondTable + 1 entries
        std::vector<std::uint8_t> byCharacterAfter;  // kEndOfText + 1 entries
        // The rules for neighbours from U+0800 on, by their small form.
        std::vector<std::pair<char32_t, std::uint8_t>> beyondBefore;
        std::vector<std::pair<char32_t, std::uint8_t>> beyondAfter;
        std::uint8_t plain = 0; // the plain rule's replacement, or 0 where none names the character
    };

    enum Flag : std::uint8_t
    {
        kWord = 1,        // a word character
        kCapital = 2,     // a capital letter
        kCaseless = 4,    // no case at all: takes the capitals of a word in capitals
        kContextual = 16, // context rules name it as the current character
        kFormed = 32,     // its own replacement is another in a word in capitals
        kHeadsGroup = 64, // a letter combination starts with it
    };
    // Whether a character's replacement needs deciding by its neighbours. Each character that has
    // rules by the character before it (after it, at the start of a word) has a bit of its
    // own in `needsBefore`, and every character that may make one of those rules hold, as the
    // character before, has that bit in `triggersBefore`; the same for rules by the character
    // after (before it, at its word's end, endings). Where a rule set names more characters
    // than there are bits, some share one, which only makes a step decide more often. kFormed
    // stands in `needsBefore` of a character whose own replacement changes in a word in capitals,
    // and in every `triggersBefore`. A step decides only where a need meets a trigger: most
    // characters stand where no rule of theirs can hold, and take their plain replacement without a
    // look at their neighbours.
    static constexpr unsigned kNeedBits = 15;
    static constexpr std::uint16_t kFormedNeed = 1u << kNeedBits;
    struct alignas(64) Slot
    {
        Forms plain; // the character's own: as kSmall outside a word in capitals, kCapitals in one
        std::uint8_t flags = 0;
        std::uint16_t needsBefore = 0;
        std::uint16_t needsAfter = 0;
        std::uint16_t triggersBefore = kFormedNeed;
        std::uint16_t triggersAfter = 0;
        std::uint16_t context = 0; // into context_, where kContextual
        std::uint16_t groups = 0;  // into groups_, where kHeadsGroup
    };
    static_assert(sizeof(Slot) == 64);

    // A letter combination: the small forms of its characters after the first, and its replacement.
    struct Group
    {
        std::vector<char32_t> rest;
        Forms replacement;
    };

    // One step's place in the text, and its neighbours as they are written.
    struct Step
    {
        const char* at;
        const char* after; // where the character after the current one starts
        const char* end;
        char32_t before;
        char32_t next; // 0 at the end of the text
    };

private:
    // Where a run has got to: the current character, the one before, and the output's end.
    struct Cursor
    {
        const char* at;
        char* out;
        char32_t current;
        std::uint32_t length; // the current character's, in bytes
        char32_t before;
        std::uint16_t beforeTriggers; // the `triggersBefore` of the character before
    };

    WordScan() = default;
    // Takes the characters below U+0800 that need no look at their neighbours, from the cursor
    // on and before `stop`, four bytes or more from the text's end, up to one that is followed by
    // a longer or malformed character: most of a text. A function of its own and without calls,
    // so that its few values all stay in registers.
    [[gnu::noinline]] void plainStretch(Cursor& cursor, const char* stop) const;
    static Forms formsOf(std::string_view replacement);
    void markNeeds(const RuleSet& rules);
    static Slot slotFor(char32_t c, const std::string_view* replacement);
    // The slot of a character from U+0800 on that a plain rule names, or null.
    const Slot* beyond(char32_t c) const
    {
        for (const auto& [named, slot] : beyond_) {
            if (named == c)
                return &slot;
        }
        return nullptr;
    }
    static Forms slotForms(char32_t c, const std::string_view* replacement, bool capital,
                           bool caseless);
    // The step of a character that context rules name: where the next step starts, and the
    // output's end. The output goes by value, so that the run's own stays in a register.
    [[gnu::always_inline]] inline BlockRun contextStep(const Slot& slot, const Step& step,
                                                       char* out) const;
    const char* endingAfter(const Ending& ending, const Step& step) const;
    // The step of a letter combination that starts here, as contextStep's; `next` is null
    // where none matches.
    BlockRun groupStep(const Slot& slot, const Step& step, char* out) const;
    void addGroups(const RuleSet& rules);
    static std::string indexNeighbours(const RuleSet& rules, char32_t current,
                                       ContextRules& indexed);
    static void write(const Forms& forms, Form form, char*& out)
    {
        // The output has room for kOutputSlack bytes past what is written.
        static_assert(kReplacementBytes <= kOutputSlack);
        __builtin_memcpy(out, forms.bytes[form].data(), kReplacementBytes);
        out += forms.size[form];
    }

    std::vector<Slot> slots_;
    std::vector<std::pair<char32_t, Slot>> beyond_;
    std::vector<ContextRules> context_;
    std::vector<std::vector<Group>> groups_; // 0: none
};

} // namespace viralon::kernels
