#include "bench/accuracy/Score.h"

#include <algorithm>

namespace accuracy {

namespace {

std::size_t lengthIndex(std::size_t letters)
{
    return letters <= 2 ? 0 : letters <= 4 ? 1 : 2;
}

std::size_t scriptIndex(Script script)
{
    return script == Script::Cyrillic ? 0 : 1;
}

// The output's stretches between blanks beside the input's: a repair keeps the blanks, so the
// n-th stretch of one is the n-th of the other, and where both are as long their characters
// stand one for one.
class Aligner
{
public:
    Aligner(std::u32string_view input, std::u32string_view output)
        : inputPieces_(findPieces(input)), outputPieces_(findPieces(output))
    {
    }

    bool piecesMatch() const { return inputPieces_.size() == outputPieces_.size(); }
    const std::vector<Span>& inputPieces() const { return inputPieces_; }

    // The output's stretch where the input's `index`-th stood, if any.
    std::optional<Span> output(std::size_t index) const
    {
        if (index >= outputPieces_.size())
            return std::nullopt;
        return outputPieces_[index];
    }

    // The input's stretch that holds `at`; asked in order, so found by walking on.
    std::size_t pieceAt(std::size_t at)
    {
        while (inputPieces_[next_].end() <= at)
            ++next_;
        return next_;
    }

private:
    std::vector<Span> inputPieces_;
    std::vector<Span> outputPieces_;
    std::size_t next_ = 0;
};

// What the output holds where a word stood in the input: the same places within the same
// stretch, or, where that stretch changed length, all of it, which then counts wrong.
struct Found
{
    std::u32string_view text;
    bool aligned = false;
};

Found foundAt(Aligner& aligner, std::u32string_view output, const Word& word)
{
    const std::size_t index = aligner.pieceAt(word.start);
    const Span& in = aligner.inputPieces()[index];
    const auto out = aligner.output(index);
    if (!out)
        return {};
    if (in.length != out->length)
        return {output.substr(out->start, out->length), false};
    return {output.substr(out->start + (word.start - in.start), word.length), true};
}

std::vector<bool> wordPlaces(const Sample& sample)
{
    std::vector<bool> inWord(sample.original.size(), false);
    for (const auto* words : {&sample.words, &sample.mixed}) {
        for (const Word& word : *words)
            std::fill_n(inWord.begin() + static_cast<std::ptrdiff_t>(word.start), word.length,
                        true);
    }
    return inWord;
}

struct OutsideWords
{
    std::size_t characters = 0;
    std::size_t changed = 0;
};

OutsideWords compareOutsideWords(const Sample& sample, std::u32string_view result,
                                 const Aligner& aligner)
{
    const auto inWord = wordPlaces(sample);
    const auto& pieces = aligner.inputPieces();
    OutsideWords outside;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const Span& in = pieces[index];
        const auto out = aligner.output(index);
        const bool aligned = out && out->length == in.length;
        for (std::size_t k = 0; k < in.length; ++k) {
            if (inWord[in.start + k])
                continue;
            ++outside.characters;
            if (!aligned || result[out->start + k] != sample.original[in.start + k])
                ++outside.changed;
        }
    }
    return outside;
}

} // namespace

Counts& Counts::operator+=(const Counts& other)
{
    altered += other.altered;
    restored += other.restored;
    untouched += other.untouched;
    broken += other.broken;
    return *this;
}

double Counts::restoredPercent() const
{
    return altered == 0 ? 0 : 100.0 * static_cast<double>(restored) / static_cast<double>(altered);
}

double Counts::brokenPerThousand() const
{
    return untouched == 0 ? 0
                          : 1000.0 * static_cast<double>(broken) / static_cast<double>(untouched);
}

void Tally::score(const Sample& sample, std::u32string_view result)
{
    Aligner aligner(sample.altered, result);
    if (!aligner.piecesMatch())
        blanksMoved_ = true;
    for (std::size_t i = 0; i < sample.words.size(); ++i) {
        const Word& word = sample.words[i];
        const auto original = std::u32string_view(sample.original).substr(word.start, word.length);
        const Found found = foundAt(aligner, result, word);
        const bool right = found.aligned && found.text == original;
        count(word, sample.wasAltered[i], right);
        if (!right) {
            const auto altered =
                std::u32string_view(sample.altered).substr(word.start, word.length);
            ++mistakes_[{encode(original), encode(altered), encode(found.text),
                         sample.wasAltered[i], found.aligned}];
        }
    }
    const OutsideWords outside = compareOutsideWords(sample, result, aligner);
    outsideWords_ += outside.characters;
    changedOutsideWords_ += outside.changed;
}

void Tally::count(const Word& word, bool wasAltered, bool right)
{
    Counts& counts = counts_[scriptIndex(word.script)][lengthIndex(word.length)];
    if (wasAltered) {
        ++counts.altered;
        counts.restored += right ? 1 : 0;
    } else {
        ++counts.untouched;
        counts.broken += right ? 0 : 1;
    }
}

Counts Tally::counts(std::optional<Script> script, std::optional<Length> length) const
{
    Counts sum;
    for (const Script s : kScripts) {
        for (const Length l : kLengths) {
            if ((!script || *script == s) && (!length || *length == l))
                sum += counts_[scriptIndex(s)][static_cast<std::size_t>(l)];
        }
    }
    return sum;
}

std::vector<std::pair<Mistake, std::size_t>> Tally::commonestMistakes(std::size_t count,
                                                                      bool wasAltered) const
{
    std::vector<std::pair<Mistake, std::size_t>> all;
    for (const auto& entry : mistakes_) {
        if (entry.first.wasAltered == wasAltered)
            all.push_back(entry);
    }
    const auto shown = std::min(count, all.size());
    // Ties go by the words themselves, so that every run lists the same ones.
    std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(shown), all.end(),
                      [](const auto& a, const auto& b) {
                          return a.second != b.second ? a.second > b.second : a.first < b.first;
                      });
    all.resize(shown);
    return all;
}

} // namespace accuracy
