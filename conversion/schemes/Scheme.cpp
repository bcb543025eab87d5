#include "conversion/schemes/Scheme.h"

#include "conversion/Utf8.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace viralon {

namespace {

// The table of a way back, built from the pieces of the way there.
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
    // The piece a letter gives beside another: the rule's piece with its neighbour's.
    void addNeighbours(const ContextRule& rule)
    {
        const std::string_view key = rule.key;
        const utf8::Character first = utf8::decode(key.data(), key.data() + key.size());
        const std::string_view second = key.substr(first.length);
        switch (rule.context) {
        case Context::AfterCharacter:
            add(pieceOf(key.substr(0, first.length)) + std::string(rule.output), std::string(key));
            return;
        case Context::BeforeCharacter:
            add(std::string(rule.output) + pieceOf(second), std::string(key));
            return;
        case Context::StartOfWord:
        case Context::LastOfWord:
        case Context::EndOfWord:
            break;
        }
        throw SchemeError("its pieces change at the start or the end of a word");
    }

    void add(std::string_view piece, std::string letters)
    {
        if (piece.empty())
            throw SchemeError("\"" + letters + "\" gives no letters");
        if (!pieces_.emplace(std::string(piece), letters).second)
            throw SchemeError("\"" + pieces_[std::string(piece)] + "\" and \"" + letters +
                              "\" give the same \"" + std::string(piece) + "\"");
        const std::string_view output = keep(std::move(letters));
        const utf8::Character head = utf8::decode(piece.data(), piece.data() + piece.size());
        if (head.length == piece.size())
            plain_.push_back({head.codePoint, output});
        else
            combinations_.push_back({keep(std::string(piece)), output});
    }

    std::string pieceOf(std::string_view letterText) const
    {
        const utf8::Character c =
            utf8::decode(letterText.data(), letterText.data() + letterText.size());
        const std::string_view* piece = toLatin_.plainRule(c.codePoint);
        return piece != nullptr ? std::string(*piece) : std::string(letterText);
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
    std::unordered_map<std::string, std::string> pieces_;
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
