#include "conversion/repair/LayoutRepair.h"

#include "conversion/Script.h"
#include "conversion/repair/LayoutModel.h"
#include "conversion/repair/LayoutRuns.h"
#include "conversion/repair/Lookalikes.h"
#include "conversion/repair/NoWords.h"
#include "conversion/repair/Whole.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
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
// What a carrier key at a word's edge adds to the reading that takes it as a letter.
constexpr double kCarrierLetter = 1.5;
// A swap stands on its own score: its reading must be this much likelier than the one as
// typed, whatever the language of the words around. No tie, nor a worse reading, is swapped.
constexpr double kOwnMargin = 0.5;

Language other(Language language)
{
    return language == Language::Russian ? Language::English : Language::Russian;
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

// The score of a run as typed: Latin letters are English words between the carrier keys, which
// are signs there ("a[i]" is "a" and "i"); only the apostrophe belongs to a word ("don't").
double scoreAsTyped(std::u32string_view run, Language script)
{
    if (script == Language::Russian)
        return scoreOf(run, script);
    double sum = 0;
    while (!run.empty()) {
        std::size_t word = 0;
        while (word < run.size() && (!carriesARussianLetter(run[word]) || run[word] == U'\''))
            ++word;
        if (word > 0)
            sum += scoreOf(run.substr(0, word), script);
        run.remove_prefix(std::min(word + 1, run.size()));
    }
    return sum;
}

// A run judged: its score in each language (the reading as typed in its own script's
// language, the swapped one in the other's), and what a swap takes of the piece.
struct Judged
{
    Language script = Language::English;
    std::array<double, 2> score{};            // by Language
    std::size_t swapFrom = 0, swapLength = 0; // in the piece's code points
    std::size_t piece = 0;                    // which of the pieces waiting it is in
    bool mended = false; // its own language reads it better as the keyboard would have typed it
    std::size_t coreFrom = 0, coreLength = 0;
    bool swap = false; // decided: meant in the other language
    // How much likelier the swapped reading is than the one as typed, before the cost of a swap.
    double margin = 0;
};

// Whether every letter of a run is a capital: an acronym (PDF, RGB) or a letter's name (X).
bool allCapitals(std::u32string_view core)
{
    bool letter = false;
    for (const char32_t c : core) {
        if (c == U'-')
            continue;
        if (!isLetter(c) || !letters::isCapital(c))
            return false;
        letter = true;
    }
    return letter;
}

// Whether each part of a reading between hyphens is a word the language knows.
bool knownWords(std::u32string_view reading, Language language)
{
    const LanguageModel& model = builtInModel(language);
    std::u32string small;
    for (std::size_t at = 0; at <= reading.size(); ++at) {
        if (at < reading.size() && reading[at] != U'-') {
            const char32_t c = letters::small(reading[at]);
            small += c == U'ё' ? U'е' : c;
            continue;
        }
        if (!small.empty() && !model.knows(small))
            return false;
        small.clear();
    }
    return true;
}

// A carrier key at a word's edge is more likely the Russian letter on it than the sign it is:
// Russian text has few brackets, apostrophes or semicolons on its words. A comma or a full
// stop after a word is as likely either.
double absorbed(char32_t carrier, bool after)
{
    return after && (carrier == U',' || carrier == U'.') ? 0 : kCarrierLetter;
}

// Carrier keys at the edges of a Latin core may be letters of the Russian word ("k.,k.") or
// the punctuation they are: the likelier reading decides.
Judged judge(std::u32string_view piece, const Core& core)
{
    Judged judged;
    judged.script = core.script;
    const Language own = core.script;
    judged.score[static_cast<int>(own)] = scoreAsTyped(core.text, own);
    judged.coreFrom = core.from;
    judged.coreLength = core.text.size();
    const std::u32string mended = asTheKeyboardTypes(core.text, own);
    if (mended != core.text) {
        // A capital after a small letter is no Russian word's: it is what the mending is for.
        // (A capital З at the start may well be one: "Зал" is a word, "ёал" is not.)
        if (own == Language::Russian && mended.substr(1) != core.text.substr(1))
            judged.score[static_cast<int>(own)] -= 2 * kSwapCost;
        std::u32string_view word = mended;
        if (word.back() == U',' || word.back() == U'.')
            word.remove_suffix(1);
        const double score = scoreAsTyped(word, own) - kSwapCost;
        if (score > judged.score[static_cast<int>(own)]) {
            judged.score[static_cast<int>(own)] = score;
            judged.mended = true;
        }
    }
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
    // Each character swaps on its own: the widest stretch once, each reading a part of it.
    const std::size_t widest = core.from - before;
    const std::u32string all =
        swapped(piece.substr(widest, core.text.size() + before + after), own);
    double leading = 0;
    for (std::size_t b = 0; b <= before; ++b) {
        if (b > 0)
            leading += absorbed(piece[core.from - b], false);
        double trailing = 0;
        for (std::size_t a = 0; a <= after; ++a) {
            if (a > 0)
                trailing += absorbed(piece[core.from + core.text.size() + a - 1], true);
            const std::size_t from = core.from - b, length = core.text.size() + b + a;
            const double score =
                scoreOf(std::u32string_view(all).substr(from - widest, length), other(own)) +
                leading + trailing;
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
    judged.margin = best - judged.score[static_cast<int>(own)];
    // Latin capitals swap only into a known word: PDF, IE, a lone X are acronyms and letters'
    // names, no Russian typed on the wrong layout.
    if (own == Language::English && allCapitals(core.text) &&
        !knownWords(std::u32string_view(all).substr(bestFrom - widest, bestLength), other(own)))
        judged.margin = -INFINITY;
    return judged;
}

// A run of look-alike letters inside a word of the other script ("испyгалась", a Latin y) is a
// slip of one script for the other, not a layout error: swapping it would spell another
// letter. It is never swapped.
bool isLookalikeSlip(std::u32string_view piece, const Core& core)
{
    const std::size_t end = core.from + core.text.size();
    const bool inAWord = (core.from > 0 && isLetter(piece[core.from - 1])) ||
                         (end < piece.size() && isLetter(piece[end]));
    if (!inAWord)
        return false;
    for (const char32_t c : core.text) {
        if (lookalikes::classify(c).lookalike == 0)
            return false;
    }
    return true;
}

// The nearest piece that is no blank, before or after `index`; none at the edge of what waits.
const Piece* neighbour(const std::vector<Piece>& pieces, std::size_t index, int direction)
{
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(index) + direction;
         i >= 0 && i < static_cast<std::ptrdiff_t>(pieces.size()); i += direction) {
        const std::string& text = pieces[static_cast<std::size_t>(i)].text;
        if (text.find_first_not_of(" \t\n\r\v\f") != std::string::npos)
            return &pieces[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

// A letter or two beside code ("x == y", "i ++") is a name in that code. Before the first piece
// waiting lies the last one decided: `codeBefore` says what it was.
bool besideCode(const std::vector<Piece>& pieces, std::size_t index, bool codeBefore)
{
    const Piece* before = neighbour(pieces, index, -1);
    const Piece* after = neighbour(pieces, index, 1);
    return (before != nullptr ? isCodeLike(*before) : codeBefore) ||
           (after != nullptr && isCodeLike(*after));
}

// The runs of a piece, judged; none where it is no word.
// What a piece's own text says of it, whatever stands around it: its runs judged, and whether
// it is a letter or two that code beside it would make a name.
struct Verdict
{
    std::vector<Judged> runs;
    bool short_ = false;
};

// Runs with nothing or only an apostrophe between them are one word: "ш'ь" is "i'm", "Приdtn"
// is "Привет".
bool sameWord(std::u32string_view piece, const Judged& before, const Judged& after)
{
    const std::size_t end = before.coreFrom + before.coreLength;
    return after.coreFrom == end || (after.coreFrom == end + 1 && piece[end] == U'\'');
}

// A word whose swapped reading is not clearly likelier than its own is never swapped. A word
// typed half on each layout reads right in neither: there the words around choose, but for the
// runs that may never swap (a look-alike slip, an acronym).
void forbidSwapsWithoutMargin(std::u32string_view piece, std::vector<Judged>& runs)
{
    const auto forbid = [](Judged& run) {
        run.score[static_cast<int>(other(run.script))] = -INFINITY;
    };
    for (std::size_t first = 0; first < runs.size();) {
        std::size_t end = first + 1;
        double margin = runs[first].margin;
        bool mixed = false;
        for (; end < runs.size() && sameWord(piece, runs[end - 1], runs[end]); ++end) {
            margin += runs[end].margin;
            mixed = mixed || runs[end].script != runs[first].script;
        }
        for (std::size_t i = first; i < end; ++i) {
            if (runs[i].margin == -INFINITY || (!mixed && !(margin > kOwnMargin)))
                forbid(runs[i]);
        }
        first = end;
    }
}

Verdict judgeText(std::string_view piece)
{
    Verdict verdict;
    if (isNoWord(piece))
        return verdict;
    // One buffer for the code points of every piece: most pieces are short words.
    thread_local std::u32string text;
    decodeInto(piece, text);
    const std::vector<Core> cores = coresOf(text);
    verdict.short_ = cores.size() == 1 && cores[0].text.size() <= 2;
    for (const Core& core : cores) {
        if (isCamelCase(core))
            continue;
        Judged judged = judge(text, core);
        if (isLookalikeSlip(text, core))
            judged.margin = -INFINITY;
        verdict.runs.push_back(judged);
    }
    forbidSwapsWithoutMargin(text, verdict.runs);
    return verdict;
}

// The verdicts of the pieces met lately, by their text: a text repeats its common words all
// the time, and a piece's verdict depends on its text alone.
class Verdicts
{
public:
    const Verdict& of(std::string_view piece)
    {
        Slot& slot = slots_[std::hash<std::string_view>{}(piece) % slots_.size()];
        if (!slot.filled || slot.text != piece) {
            slot.text.assign(piece);
            slot.verdict = judgeText(piece);
            slot.filled = true;
        }
        return slot.verdict;
    }

private:
    struct Slot
    {
        bool filled = false;
        std::string text;
        Verdict verdict;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(32768);
};

void judgePiece(const std::vector<Piece>& pieces, std::size_t index, bool codeBefore,
                Verdicts& verdicts, std::vector<Judged>& runs)
{
    const Piece& piece = pieces[index];
    if (!piece.word)
        return;
    const Verdict& verdict = verdicts.of(piece.text);
    if (verdict.short_ && besideCode(pieces, index, codeBefore))
        return;
    for (Judged judged : verdict.runs) {
        judged.piece = index;
        runs.push_back(judged);
    }
}

// The piece with the runs swapped that are meant in the other language.
std::string swappedPiece(std::string_view piece, const std::vector<const Judged*>& swaps)
{
    const std::u32string text = decode(piece);
    std::u32string out;
    std::size_t at = 0;
    for (const Judged* run : swaps) {
        // A run its own language keeps, mended as the keyboard would have typed it.
        if (!run->swap) {
            out.append(text, at, run->coreFrom - at);
            out += asTheKeyboardTypes(
                std::u32string_view(text).substr(run->coreFrom, run->coreLength), run->script);
            at = run->coreFrom + run->coreLength;
            continue;
        }
        out.append(text, at, run->swapFrom - at);
        out +=
            swapped(std::u32string_view(text).substr(run->swapFrom, run->swapLength), run->script);
        at = run->swapFrom + run->swapLength;
    }
    out.append(text, at);
    return encode(out);
}

std::string reasonFor(const Judged& judged, Language chosen)
{
    if (!judged.swap) {
        char line[120];
        std::snprintf(line, sizeof line, "%s %.2f as the keyboard types it (less %.1f to mend)",
                      chosen == Language::Russian ? "Russian" : "English",
                      judged.score[static_cast<int>(chosen)] + kSwapCost, kSwapCost);
        return line;
    }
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
    void decide(std::vector<Piece>& pieces, std::size_t count, bool atEnd) override
    {
        // The pieces judged the last time are judged still, but for the last two: the piece
        // after them may have come since, and it can change their judgement.
        for (std::size_t i = judgedPieces_; i < pieces.size(); ++i)
            judgePiece(pieces, i, codeBefore_, verdicts_, runs_);
        const std::vector<Language> meant = likeliestLanguages(runs_);
        std::size_t decided = 0;
        for (std::size_t first = 0; first < runs_.size() && runs_[first].piece < count;) {
            std::vector<const Judged*> swaps;
            std::string reason;
            std::size_t run = first;
            for (; run < runs_.size() && runs_[run].piece == runs_[first].piece; ++run) {
                runs_[run].swap = meant[run] != runs_[run].script;
                if (!runs_[run].swap && !runs_[run].mended)
                    continue;
                swaps.push_back(&runs_[run]);
                if (keepsChanges())
                    reason += (reason.empty() ? "" : "; ") + reasonFor(runs_[run], meant[run]);
            }
            Piece& piece = pieces[runs_[first].piece];
            if (!swaps.empty()) {
                piece.result = swappedPiece(piece.text, swaps);
                piece.reason = reason;
            }
            previous_ = meant[run - 1];
            first = decided = run;
        }
        for (std::size_t i = count; i-- > 0;) {
            if (pieces[i].text.find_first_not_of(" \t\n\r\v\f") != std::string::npos) {
                codeBefore_ = isCodeLike(pieces[i]);
                break;
            }
        }
        // What waits is numbered from the first piece left; the last two are judged again.
        const std::size_t kept =
            atEnd ? pieces.size() : pieces.size() - std::min<std::size_t>(2, pieces.size());
        runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(decided));
        while (!runs_.empty() && runs_.back().piece >= kept)
            runs_.pop_back();
        for (Judged& run : runs_)
            run.piece -= count;
        judgedPieces_ = kept - count;
    }

private:
    std::vector<Language> likeliestLanguages(const std::vector<Judged>& runs) const
    {
        const std::size_t n = runs.size();
        std::vector<std::array<double, 2>> best(n + 1);
        std::vector<std::array<int, 2>> from(n + 1);
        for (int state = 0; state < 2; ++state)
            best[0][state] =
                previous_ && static_cast<int>(*previous_) != state ? -kLanguageChange : 0;
        for (std::size_t i = 0; i < n; ++i) {
            for (int state = 0; state < 2; ++state) {
                const double stay = best[i][state];
                const double change = best[i][1 - state] - kLanguageChange;
                from[i + 1][state] = stay >= change ? state : 1 - state;
                best[i + 1][state] = std::max(stay, change) + runs[i].score[state];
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
    std::vector<Judged> runs_;         // of the pieces still waiting
    std::size_t judgedPieces_ = 0;     // how many of them
    bool codeBefore_ = false;          // the last piece decided that is no blank was code
    Verdicts verdicts_;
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
