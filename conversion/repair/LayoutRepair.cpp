#include "LayoutRepair.h"

#include "KeyboardMap.h"
#include "LayoutModel.h"
#include "Letters.h"
#include "Utf8.h"
#include "Whole.h"

#include <algorithm>
#include <array>
#include <cctype>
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
// What a carrier key at a word's edge adds to the reading that takes it as a letter.
constexpr double kCarrierLetter = 1.5;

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

// Signs that prose does not put on its words, code and formulas do.
bool hasCodeSigns(std::string_view piece)
{
    return piece.find_first_of("=+*&|%#$^\\") != std::string_view::npos;
}

// ":D", ";-)", "=P", "B-)": a face, not a word.
bool isEmoticon(std::string_view piece)
{
    if (piece.find("-)") != std::string_view::npos || piece.find("-(") != std::string_view::npos)
        return true;
    if (piece.size() > 4 || piece.find_first_of(":;=") == std::string_view::npos)
        return false;
    int letters = 0;
    for (const char c : piece)
        letters += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letters <= 1;
}

// A piece with no letters that is code or a formula, not prose: "==", "<<", "?", "{}".
bool isCodeSigns(std::string_view piece)
{
    for (const char c : piece) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return piece.find_first_of("=+*/\\<>&|!?%^~()[]{}#$@;:") != std::string_view::npos;
}

// "f(x,", "`ls`", "[i]": a call, inline code, an index.
bool isCode(std::string_view piece)
{
    const auto open = piece.find('(');
    if (open != std::string_view::npos && open > 0 &&
        std::isalpha(static_cast<unsigned char>(piece[open - 1])))
        return true;
    if (piece.size() > 2 && piece.front() == '`' && piece.back() == '`')
        return true;
    return piece.size() <= 4 && piece.front() == '[' && piece.find(']') != std::string_view::npos;
}

// The bytes of the signs that the checks below look for: a piece without any of them (most
// words) needs none of those checks.
constexpr std::array<bool, 256> kSigns = [] {
    std::array<bool, 256> signs{};
    for (const unsigned char c : std::string_view("0123456789:;/\\-=_@w+*&|%#$^()`[-"))
        signs[c] = true;
    return signs;
}();

bool isNoWord(std::string_view piece)
{
    if (std::none_of(piece.begin(), piece.end(),
                     [](char c) { return kSigns[static_cast<unsigned char>(c)]; }))
        return false;
    if (hasCodeSigns(piece) || isEmoticon(piece) || isCode(piece))
        return true;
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

// Back to UTF-8; a byte that was no part of a character goes back as the byte it was.
std::string encode(std::u32string_view text)
{
    std::string out;
    for (const char32_t c : text) {
        if (c >= utf8::kMalformedBase)
            out += static_cast<char>(c - utf8::kMalformedBase);
        else
            utf8::append(out, c);
    }
    return out;
}

// The runs of one script's letters in a piece: Latin letters with the carrier keys and hyphens
// between them, Cyrillic letters with hyphens between them. Each is judged as a word: a piece
// typed half on each layout ("Приdtn") or split by a sign ("ше'ы") has several.
std::vector<Core> coresOf(std::u32string_view piece)
{
    std::vector<Core> cores;
    for (std::size_t i = 0; i < piece.size();) {
        const bool latin = isLatin(piece[i]);
        if (!latin && !isCyrillic(piece[i])) {
            ++i;
            continue;
        }
        const auto inside = [latin](char32_t c) {
            return latin ? isLatin(c) || c == U'-' || carriesARussianLetter(c)
                         : isCyrillic(c) || c == U'-';
        };
        std::size_t end = i + 1, lastLetter = i;
        for (; end < piece.size() && inside(piece[end]); ++end) {
            if (latin ? isLatin(piece[end]) : isCyrillic(piece[end]))
                lastLetter = end;
        }
        cores.push_back({piece.substr(i, lastLetter + 1 - i), i,
                         latin ? Language::English : Language::Russian});
        i = lastLetter + 1;
    }
    return cores;
}

// camelCase and the like are names of things, not words typed on a layout.
bool isCamelCase(const Core& core)
{
    for (std::size_t i = 1; core.script == Language::English && i < core.text.size(); ++i) {
        const char32_t before = core.text[i - 1], c = core.text[i];
        if (before >= U'a' && before <= U'z' && c >= U'A' && c <= U'Z')
            return true;
    }
    return false;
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
};

// The window's layout button swaps a few keys unlike the keyboard: the comma and the full
// stop to the capitals Б and Ю, the grave accent to З, small э to the grave accent. A word
// that came out of it reads as the keyboard would have given it: "оБычный" is "обычный",
// "ПриветБ" "Привет,", "Злка" "ёлка", "don`t" "don't".
std::u32string asTheKeyboardTypes(std::u32string_view run, Language script)
{
    std::u32string out(run);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool afterSmall = i > 0 && letters::small(out[i - 1]) == out[i - 1] &&
                                (isLatin(out[i - 1]) || isCyrillic(out[i - 1]));
        if (script == Language::English && out[i] == U'`')
            out[i] = U'\'';
        else if (script == Language::Russian && afterSmall && (out[i] == U'Б' || out[i] == U'Ю'))
            out[i] = i + 1 == out.size() ? (out[i] == U'Б' ? U',' : U'.') : letters::small(out[i]);
        else if (script == Language::Russian && i == 0 && out[i] == U'З' && out.size() > 1 &&
                 letters::small(out[1]) == out[1])
            out[i] = U'ё';
    }
    return out;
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
    return judged;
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

bool isCodeLike(const Piece& piece)
{
    // ".." alone is the folder above ("cd .."); prose has its dots on words, and three.
    return isCodeSigns(piece.text) || hasCodeSigns(piece.text) || isCode(piece.text) ||
           piece.text == "..";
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
void judgePiece(const std::vector<Piece>& pieces, std::size_t index, bool codeBefore,
                std::vector<Judged>& runs)
{
    const Piece& piece = pieces[index];
    if (!piece.word || isNoWord(piece.text))
        return;
    const std::u32string text = decode(piece.text);
    const std::vector<Core> cores = coresOf(text);
    if (cores.size() == 1 && cores[0].text.size() <= 2 && besideCode(pieces, index, codeBefore))
        return;
    for (const Core& core : cores) {
        if (isCamelCase(core))
            continue;
        Judged judged = judge(text, core);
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
            judgePiece(pieces, i, codeBefore_, runs_);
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
