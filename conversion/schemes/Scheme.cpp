#include "conversion/schemes/Scheme.h"

#include "conversion/Utf8.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace viralon {

namespace {

// The table of a way back, built from the replacements of the way there.
class WayBack
{
public:
    explicit WayBack(const RuleSet& toLatin) : toLatin_(toLatin) {}

    std::unique_ptr<const RuleSet> build()
    {
        for (const PlainRule& rule : toLatin_.plainRules())
            add(rule.output, letter(rule.input));
        for (const ContextRule& rule : toLatin_.contextRules())
            addNeighbours(rule);
        // A longer group is tried before a shorter one that starts it.
        std::stable_sort(combinations_.begin(), combinations_.end(),
                         [](const CombinationRule& a, const CombinationRule& b) {
                             return utf8::countCharacters(a.group) > utf8::countCharacters(b.group);
                         });
        return std::make_unique<const RuleSet>(
            RuleTables{plain_, combinations_, {}, CasePolicy::FollowWord});
    }

private:
    // The replacement a letter gives beside another: the rule's replacement with its neighbour's.
    void addNeighbours(const ContextRule& rule)
    {
        const std::string_view key = rule.key;
        const utf8::Character first = utf8::decode(key.data(), key.data() + key.size());
        const std::string_view second = key.substr(first.length);
        switch (rule.context) {
        case Context::AfterCharacter:
            add(replacementOf(key.substr(0, first.length)) + std::string(rule.output),
                std::string(key));
            return;
        case Context::BeforeCharacter:
            add(std::string(rule.output) + replacementOf(second), std::string(key));
            return;
        case Context::StartOfWord:
        case Context::LastOfWord:
        case Context::EndOfWord:
            break;
        }
        throw SchemeError("its pieces change at the start or the end of a word");
    }

    void add(std::string_view replacement, std::string letters)
    {
        if (replacement.empty())
            throw SchemeError("\"" + letters + "\" gives no letters");
        if (!replacements_.emplace(std::string(replacement), letters).second)
            throw SchemeError("\"" + replacements_[std::string(replacement)] + "\" and \"" +
                              letters + "\" give the same \"" + std::string(replacement) + "\"");
        const std::string_view output = keep(std::move(letters));
        const utf8::Character head =
            utf8::decode(replacement.data(), replacement.data() + replacement.size());
        if (head.length == replacement.size())
            plain_.push_back({head.codePoint, output});
        else
            combinations_.push_back({keep(std::string(replacement)), output});
    }

    std::string replacementOf(std::string_view letterText) const
    {
        const utf8::Character c =
            utf8::decode(letterText.data(), letterText.data() + letterText.size());
        const std::string_view* replacement = toLatin_.plainRule(c.codePoint);
        return replacement != nullptr ? std::string(*replacement) : std::string(letterText);
    }

    static std::string letter(char32_t c)
    {
        std::string text;
        utf8::append(text, c);
        return text;
    }

    std::string_view keep(std::string text) { return texts_.emplace_back(std::move(text)); }

    const RuleSet& toLatin_;
    std::deque<std::string> texts_;
    std::unordered_map<std::string, std::string> replacements_;
    std::vector<PlainRule> plain_;
    std::vector<CombinationRule> combinations_;
};

} // namespace

Scheme::Scheme(std::string name, std::string description, std::unique_ptr<const RuleSet> toLatin,
               std::vector<Sample> samples)
    : name_(std::move(name)), description_(std::move(description)), toLatin_(std::move(toLatin)),
      samples_(std::move(samples))
{
}

void Scheme::addWayBack()
{
    toCyrillic_ = wayBackOf(*toLatin_);
}

void Scheme::setWayBack(std::unique_ptr<const RuleSet> toCyrillic)
{
    toCyrillic_ = std::move(toCyrillic);
}

std::unique_ptr<const RuleSet> wayBackOf(const RuleSet& toLatin)
{
    return WayBack(toLatin).build();
}

} // namespace viralon
