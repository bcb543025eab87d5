#include "LayoutRepair.h"

#include "KeyboardMap.h"
#include "LayoutModel.h"
#include "Letters.h"
#include "Utf8.h"
#include "Whole.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

namespace viralon::repair {

namespace {

// log10 units. A word is swapped only where its other reading is this much likelier than the
// one it has: a right word is never made wrong on a near call.
constexpr double kSwapCost = 2.0;
// What a change of language between two neighbouring words costs: one wrong word among right
// ones says little, a short word between two swapped ones follows them.
constexpr double kLanguageChange = 2.0;
// Carrier keys at a word's edges that may belong to it ("k.,k." is "люблю").
constexpr int kEdgeCarriers = 2;

bool isLatin(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool isCyrillic(char32_t c)
{
    return (c >= U'а' && c <= U'я') || (c >= U'А' && c <= U'Я') || c == U'ё' || c == U'Ё';
}

Language other(Language language)
{
    return language == Language::Russian ? Language::English : Language::Russian;
}

// A word's stretch of letters inside a piece, as code points, and where it lies in the piece.
struct Core
{
    std::u32string_view text;
    std::size_t from = 0; // in the piece's code points
    Language script = Language::English;
};

// What a piece holds that says it is no word to judge: an address, a path, code, a number.
// The bytes that can start a mark of something that is no word.
constexpr std::array<bool, 256> kMarkStarts = [] {
    std::array<bool, 256> starts{};
    for (const unsigned char c : std::string_view("0123456789:/\\-=_@w"))
        starts[c] = true;
    return starts;
}();

bool isNoWord(std::string_view piece)
{
    // One look for the bytes that can start a mark; the marks themselves only where one is.
    std::size_t sign = 0;
    while (sign < piece.size() && !kMarkStarts[static_cast<unsigned char>(piece[sign])])
        ++sign;
    if (sign == piece.size())
        return false;
    static constexpr std::array kMarks{"://", "www.", "::", "->", "=>", "==", "_", "@"};
    for (const char* mark : kMarks) {
        if (piece.find(mark, sign) != std::string_view::npos)
            return true;
    }
    if (piece.find_first_of("0123456789", sign) != std::string_view::npos)
        return true;
    const auto slash = piece.find_first_of("/\\", sign);
    return slash != std::string_view::npos && slash + 1 < piece.size();
}

std::u32string decode(std::string_view text)
{
    std::u32string out;
    for (const char* p = text.data(); p < text.data() + text.size();) {
        const utf8::Character c = utf8::decode(p, text.data() + text.size());
        out += c.codePoint;
        p += c.length;
    }
    return out;
}

std::string encode(std::u32string_view text)
{
    std::string out;
    for (const char32_t c : text)
        utf8::append(out, c);
    return out;
}

// The letters of one script from the first to the last, with what lies between them (inner
// carrier keys, hyphens, apostrophes); none where the piece mixes scripts or holds other signs
// among its letters.
std::optional<Core> coreOf(const std::u32string& piece)
{
    std::size_t first = piece.size(), last = 0;
    bool latin = false, cyrillic = false;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const bool l = isLatin(piece[i]), c = isCyrillic(piece[i]);
        if (!l && !c)
            continue;
        latin |= l;
        cyrillic |= c;
        first = std::min(first, i);
        last = i;
    }
    if (first == piece.size() || (latin && cyrillic))
        return std::nullopt;
    for (std::size_t i = first; i <= last; ++i) {
        const char32_t c = piece[i];
        const bool inner =
            isLatin(c) || isCyrillic(c) || c == U'-' || (latin && carriesARussianLetter(c));
        if (!inner)
            return std::nullopt;
    }
    // camelCase and the like are names of things, not words typed on a layout
    for (std::size_t i = first + 1; latin && i <= last; ++i) {
        if (piece[i - 1] >= U'a' && piece[i - 1] <= U'z' && piece[i] >= U'A' && piece[i] <= U'Z')
            return std::nullopt;
    }
    return Core{std::u32string_view(piece).substr(first, last - first + 1), first,
                latin ? Language::English : Language::Russian};
}

std::u32string swapped(std::u32string_view text, Language script)
{
    std::u32string out;
    for (const char32_t c : text) {
        const auto partner = c == U'-'                     ? std::optional<char32_t>(c)
                             : script == Language::English ? russianOnTheSameKey(c)
                                                           : latinOnTheSameKey(c);
        out += partner.value_or(c);
    }
    return out;
}

// The score of a reading in a language: its parts between hyphens, each as a word.
double scoreOf(std::u32string_view reading, Language language)
{
    const LanguageModel& model = builtInModel(language);
    double sum = 0;
    while (!reading.empty()) {
        const std::size_t hyphen = std::min(reading.find(U'-'), reading.size());
        if (hyphen > 0)
            sum += model.score(reading.substr(0, hyphen));
        reading.remove_prefix(std::min(hyphen + 1, reading.size()));
    }
    return sum;
}

// A piece judged: its score in each language (the reading as typed in its own script's
// language, the swapped one in the other's), and the swapped piece.
struct Judged
{
    bool word = false;
    Language script = Language::English;
    std::array<double, 2> score{};            // by Language
    std::u32string piece;                     // decoded
    std::size_t swapFrom = 0, swapLength = 0; // what the swap takes of it
};

// Carrier keys at the edges of a Latin core may be letters of the Russian word ("k.,k.") or
// the punctuation they are: the likelier reading decides.
Judged judge(const std::u32string& piece, const Core& core)
{
    Judged judged;
    judged.word = true;
    judged.script = core.script;
    const Language own = core.script;
    judged.score[static_cast<int>(own)] = scoreOf(core.text, own);
    std::size_t before = 0, after = 0;
    if (own == Language::English) {
        while (before < kEdgeCarriers && core.from > before &&
               carriesARussianLetter(piece[core.from - before - 1]))
            ++before;
        const std::size_t end = core.from + core.text.size();
        while (after < kEdgeCarriers && end + after < piece.size() &&
               carriesARussianLetter(piece[end + after]))
            ++after;
    }
    double best = -INFINITY;
    std::size_t bestFrom = core.from, bestLength = core.text.size();
    std::u32string reading;
    for (std::size_t b = 0; b <= before; ++b) {
        for (std::size_t a = 0; a <= after; ++a) {
            const std::size_t from = core.from - b, length = core.text.size() + b + a;
            reading = swapped(std::u32string_view(piece).substr(from, length), own);
            const double score = scoreOf(reading, other(own));
            if (score > best) {
                best = score;
                bestFrom = from;
                bestLength = length;
            }
        }
    }
    judged.swapFrom = bestFrom;
    judged.swapLength = bestLength;
    judged.score[static_cast<int>(other(own))] = best - kSwapCost;
    return judged;
}

Judged judgePiece(const Piece& piece)
{
    if (!piece.word || isNoWord(piece.text))
        return {};
    std::u32string text = decode(piece.text);
    const std::optional<Core> core = coreOf(text);
    if (!core)
        return {};
    Judged judged = judge(text, *core);
    judged.piece = std::move(text);
    return judged;
}

std::u32string swappedPiece(const Judged& judged)
{
    const std::u32string_view piece = judged.piece;
    std::u32string out(piece.substr(0, judged.swapFrom));
    out += swapped(piece.substr(judged.swapFrom, judged.swapLength), judged.script);
    out += piece.substr(judged.swapFrom + judged.swapLength);
    return out;
}

std::string reasonFor(const Judged& judged, Language chosen)
{
    const Language own = judged.script;
    char line[160];
    std::snprintf(line, sizeof line, "%s %.2f as typed, %s %.2f swapped (less %.1f to swap)",
                  own == Language::Russian ? "Russian" : "English",
                  judged.score[static_cast<int>(own)],
                  chosen == Language::Russian ? "Russian" : "English",
                  judged.score[static_cast<int>(chosen)] + kSwapCost, kSwapCost);
    return line;
}

class LayoutRepair : public WordRepair
{
protected:
    // The likeliest languages meant for the words, over the words waiting (Viterbi, two
    // states): each word by its reading in that language, each change of language between
    // neighbours at a cost. The words beyond `count` only lend their context.
    void decide(std::vector<Piece>& pieces, std::size_t count, bool) override
    {
        // The pieces that waited as context were judged the last time.
        std::vector<Judged>& judged = judged_;
        for (std::size_t i = judged.size(); i < pieces.size(); ++i)
            judged.push_back(judgePiece(pieces[i]));
        const std::vector<Language> meant = likeliestLanguages(judged);
        for (std::size_t i = 0; i < count; ++i) {
            if (!judged[i].word || meant[i] == judged[i].script)
                continue;
            pieces[i].result = encode(swappedPiece(judged[i]));
            pieces[i].reason = reasonFor(judged[i], meant[i]);
        }
        for (std::size_t i = count; i-- > 0;) {
            if (judged[i].word) {
                previous_ = meant[i];
                break;
            }
        }
        judged.erase(judged.begin(), judged.begin() + static_cast<std::ptrdiff_t>(count));
    }

private:
    std::vector<Language> likeliestLanguages(const std::vector<Judged>& judged) const
    {
        const std::size_t n = judged.size();
        std::vector<std::array<double, 2>> best(n + 1);
        std::vector<std::array<int, 2>> from(n + 1);
        for (int state = 0; state < 2; ++state)
            best[0][state] =
                previous_ && static_cast<int>(*previous_) != state ? -kLanguageChange : 0;
        for (std::size_t i = 0; i < n; ++i) {
            for (int state = 0; state < 2; ++state) {
                // Blanks and what is no word carry the language over unchanged.
                const double stay = best[i][state];
                const double change =
                    judged[i].word ? best[i][1 - state] - kLanguageChange : -INFINITY;
                from[i + 1][state] = stay >= change ? state : 1 - state;
                best[i + 1][state] =
                    std::max(stay, change) + (judged[i].word ? judged[i].score[state] : 0);
            }
        }
        std::vector<Language> meant(n);
        int state = best[n][0] >= best[n][1] ? 0 : 1;
        for (std::size_t i = n; i-- > 0;) {
            meant[i] = static_cast<Language>(state);
            state = from[i + 1][state];
        }
        return meant;
    }

    std::optional<Language> previous_; // meant for the last word decided
    std::vector<Judged> judged_;       // of the pieces still waiting
};

} // namespace

std::unique_ptr<WordRepair> makeLayoutRepair()
{
    return std::make_unique<LayoutRepair>();
}

std::string fixLayout(std::string_view text)
{
    return throughWhole(*makeLayoutRepair(), text);
}

} // namespace viralon::repair
