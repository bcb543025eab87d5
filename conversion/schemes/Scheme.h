#pragma once

#include "conversion/rules/RuleSet.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace viralon {

// A scheme file that cannot be used; the message names the file and the line or key at fault.
class SchemeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One transliteration scheme: Cyrillic to Latin letters by a standard's table, and for the
// standards with one Latin letter (or one fixed group) per Cyrillic letter, back again.
class Scheme
{
public:
    struct Sample
    {
        std::string cyrillic;
        std::string latin;
    };

    Scheme(std::string name, std::string description, std::unique_ptr<const RuleSet> toLatin,
           std::vector<Sample> samples = {});

    const std::string& name() const { return name_; }
    const std::string& description() const { return description_; }
    const std::vector<Sample>& samples() const { return samples_; }

    const RuleSet& toLatin() const { return *toLatin_; }
    // The way back, or null where the scheme has none.
    const RuleSet* toCyrillic() const { return toCyrillic_.get(); }

    // Gives the scheme its way back: the inverse of its table (see wayBackOf).
    void addWayBack();
    void setWayBack(std::unique_ptr<const RuleSet> toCyrillic);

private:
    std::string name_;
    std::string description_;
    std::unique_ptr<const RuleSet> toLatin_;
    std::unique_ptr<const RuleSet> toCyrillic_;
    std::vector<Sample> samples_;
};

// The rules that undo a scheme's rules: each replacement back to its letter, and each replacement
// that a neighbour chooses, together with the neighbour's replacement, back to both letters. Throws
// SchemeError where two letters share a replacement, a replacement is empty, or a rule looks at the
// start or the end of a word: such a scheme cannot be undone letter for letter.
std::unique_ptr<const RuleSet> wayBackOf(const RuleSet& toLatin);

} // namespace viralon
