#include "bench/accuracy/Baselines.h"

#include "bench/accuracy/Keyboard.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace accuracy {

namespace {

enum class Layout
{
    None,
    Russian,
    Latin
};

// The layout a character is typed on, where the other layout has a letter on its key.
Layout layoutOf(char32_t c)
{
    if (onOtherLayout(c) == 0)
        return Layout::None;
    return scriptOf(c) == Script::Cyrillic ? Layout::Russian : Layout::Latin;
}

bool isLetter(char32_t c)
{
    return scriptOf(c) != Script::None;
}

// A run of characters of one layout holding a letter; `lead` and `trail` count the
// characters before its first letter and after its last.
struct Run
{
    std::u32string_view text;
    Layout layout = Layout::None;
    std::size_t lead = 0;
    std::size_t trail = 0;

    std::u32string_view letters() const { return text.substr(lead, text.size() - lead - trail); }
};

// Where in a run to swap (a span of it), or nothing.
using Decision = std::function<std::optional<Span>(const Run&)>;

std::optional<Run> makeRun(std::u32string_view text, Layout layout)
{
    std::size_t lead = 0;
    while (lead < text.size() && !isLetter(text[lead]))
        ++lead;
    if (lead == text.size())
        return std::nullopt;
    std::size_t trail = 0;
    while (!isLetter(text[text.size() - 1 - trail]))
        ++trail;
    return Run{text, layout, lead, trail};
}

Text swapRuns(std::u32string_view text, const Decision& decide)
{
    Text result(text);
    for (std::size_t i = 0; i < text.size();) {
        const Layout layout = layoutOf(text[i]);
        std::size_t end = i + 1;
        while (end < text.size() && layoutOf(text[end]) == layout)
            ++end;
        if (layout != Layout::None) {
            if (const auto run = makeRun(text.substr(i, end - i), layout)) {
                if (const auto span = decide(*run)) {
                    for (std::size_t k = i + span->start; k < i + span->end(); ++k)
                        result[k] = onOtherLayout(text[k]);
                }
            }
        }
        i = end;
    }
    return result;
}

const Lexicon& ownLexicon(const Run& run, const Lexicons& lexicons)
{
    return run.layout == Layout::Russian ? lexicons.russian : lexicons.english;
}

const Lexicon& otherLexicon(const Run& run, const Lexicons& lexicons)
{
    return run.layout == Layout::Russian ? lexicons.english : lexicons.russian;
}

// A word its language knows stays, and so does a letter alone: both languages write single
// letters as initials and names of letters (the English list holds all of them, ru_RU only
// the eight that are words). Otherwise the whole run is tried first, then with ever more of
// the punctuation at its ends left out, since a ',' there may be a б or a comma.
std::optional<Span> byDictionary(const Run& run, const Lexicons& lexicons)
{
    const Lexicon& own = ownLexicon(run, lexicons);
    const Lexicon& other = otherLexicon(run, lexicons);
    if (run.letters().size() == 1 || own.knows(run.letters()))
        return std::nullopt;
    for (std::size_t dropped = 0; dropped <= run.lead + run.trail; ++dropped) {
        const std::size_t fewestFromStart = dropped > run.trail ? dropped - run.trail : 0;
        for (std::size_t fromStart = fewestFromStart; fromStart <= std::min(dropped, run.lead);
             ++fromStart) {
            const Span span{fromStart, run.text.size() - dropped};
            const auto word = run.text.substr(span.start, span.length);
            if (own.knows(word))
                return std::nullopt;
            if (const auto swapped = retyped(word); swapped && other.knows(*swapped))
                return span;
        }
    }
    return std::nullopt;
}

// The letters and what lies between them; the punctuation at the ends stays, since a pair
// check cannot tell a comma from a б.
std::optional<Span> byForbiddenPairs(const Run& run, const Lexicons& lexicons)
{
    const Lexicon& own = ownLexicon(run, lexicons);
    const auto letters = run.letters();
    for (std::size_t i = 0; i + 1 < letters.size(); ++i) {
        if (!own.hasPair(letters[i], letters[i + 1]))
            return Span{run.lead, letters.size()};
    }
    return std::nullopt;
}

} // namespace

Text swapByDictionary(std::u32string_view text, const Lexicons& lexicons)
{
    return swapRuns(text, [&](const Run& run) { return byDictionary(run, lexicons); });
}

Text swapByForbiddenPairs(std::u32string_view text, const Lexicons& lexicons)
{
    return swapRuns(text, [&](const Run& run) { return byForbiddenPairs(run, lexicons); });
}

} // namespace accuracy
