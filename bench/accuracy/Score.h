#pragma once

#include "bench/accuracy/Text.h"

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace accuracy {

// A held-out text with some of its words altered one character for one (re-typed on the other
// layout, or given a look-alike letter of the other script).
struct Sample
{
    Text original;
    Text altered;
    std::vector<Word> words;      // of the original, at the same places in `altered`
    std::vector<bool> wasAltered; // one per word
    // Words of stretches whose letters already mix the scripts ("Собеpи" with a Latin p): no
    // telling what is right there, so they are neither altered nor scored.
    std::vector<Word> mixed;
};

// Words of 1-2, 3-4, and 5 or more letters.
enum class Length
{
    Short,
    Middle,
    Long
};
inline constexpr std::array kLengths{Length::Short, Length::Middle, Length::Long};
inline constexpr std::array kScripts{Script::Cyrillic, Script::Latin};

struct Counts
{
    std::size_t altered = 0;
    std::size_t restored = 0;
    std::size_t untouched = 0;
    std::size_t broken = 0;

    Counts& operator+=(const Counts& other);
    double restoredPercent() const;
    double brokenPerThousand() const;
};

// A word a repair got wrong, and what it made of it.
struct Mistake
{
    std::string word;
    std::string altered; // as the repair was given it
    std::string result;  // in its place; all of the stretch between blanks if that changed length
    bool wasAltered = false;
    bool aligned = true;

    auto operator<=>(const Mistake&) const = default;
};

class Tally
{
public:
    // Scores a repair's output for `sample.altered` word by word.
    void score(const Sample& sample, std::u32string_view result);

    // Over one script or both, one length or all.
    Counts counts(std::optional<Script> script, std::optional<Length> length) const;
    // Of the altered words not restored, or of the untouched ones changed.
    std::vector<std::pair<Mistake, std::size_t>> commonestMistakes(std::size_t count,
                                                                   bool wasAltered) const;
    // Whether an output had its blanks elsewhere than its input, so that its words after that
    // point counted wrong.
    bool blanksMoved() const { return blanksMoved_; }

    // The characters between blanks outside the words (punctuation, digits), which no
    // alteration touched, and how many of them the repair changed: a comma taken for a б.
    std::size_t outsideWords() const { return outsideWords_; }
    std::size_t changedOutsideWords() const { return changedOutsideWords_; }

private:
    void count(const Word& word, bool wasAltered, bool right);

    std::array<std::array<Counts, kLengths.size()>, kScripts.size()> counts_{};
    std::map<Mistake, std::size_t> mistakes_;
    bool blanksMoved_ = false;
    std::size_t outsideWords_ = 0;
    std::size_t changedOutsideWords_ = 0;
};

} // namespace accuracy
