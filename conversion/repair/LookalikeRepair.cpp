#include "conversion/repair/LookalikeRepair.h"

#include "conversion/Utf8.h"
#include "conversion/repair/Lookalikes.h"
#include "conversion/repair/Whole.h"

#include <array>
#include <cstdint>
#include <optional>

namespace viralon::repair {

namespace {

using lookalikes::Kind;

enum class Script : std::uint8_t
{
    Cyrillic,
    Latin,
};

constexpr std::size_t index(Script script)
{
    return static_cast<std::size_t>(script);
}

constexpr Script other(Script script)
{
    return script == Script::Cyrillic ? Script::Latin : Script::Cyrillic;
}

const char* name(Script script)
{
    return script == Script::Cyrillic ? "cyrillic" : "latin";
}

// A stretch of letters inside a piece, with the marks on them: "т" and "е" in "т.е.", "ХХI"
// in "ХХI-й". Each is judged on its own, so that a Latin abbreviation hyphened to a Russian
// ending ("HTTP-запрос") stays as it was written.
struct Run
{
    // Offsets and counts within a word piece, which is at most kLongest bytes: small, so that
    // a run is quick to start and to keep.
    using Count = std::uint16_t;
    static_assert(WordRepair::kLongest <= UINT16_MAX);

    Count begin = 0; // bytes of the piece
    Count end = 0;
    std::array<Count, 2> letters{};   // by script
    std::array<Count, 2> unmatched{}; // letters with no look-alike in the other script
    Count capitals = 0;
    char16_t lookalike = 0;  // of its first letter, for runs of one letter
    char32_t first = 0;      // that letter
    bool stopBefore = false; // a digit or sign between it and the run (or piece start) before
    bool initial = false; // a capital alone before a stop: "B." in "B.Гоголь" or "B. Иванов"

    std::size_t letterCount() const { return std::size_t{letters[0]} + letters[1]; }
    bool mixed() const { return letters[0] > 0 && letters[1] > 0; }
    // "IBM", "ДОС", "HTTP": a longer word in capitals is a word of a heading or of a shout.
    bool abbreviation() const
    {
        return letterCount() >= 2 && letterCount() <= 4 && capitals == letterCount();
    }
    Script script() const
    {
        return letters[index(Script::Cyrillic)] > 0 ? Script::Cyrillic : Script::Latin;
    }
    // Whether all of it can be written in `script`: its letters of the other one all have
    // look-alikes there.
    bool readsAs(Script script) const { return unmatched[index(other(script))] == 0; }
};

// What a word's neighbours on one side say of the script it is in.
enum class Side : std::uint8_t
{
    Unknown,     // nothing can be told: a number or a code comes first
    Cyrillic,    // a word that can only be Cyrillic
    Latin,       // a word that can only be Latin
    Edge,        // nothing more: the start or the end of the text, or of a piece
    Transparent, // blanks, punctuation, words that could be either: look further
};

// Where a neighbour stands: in the same piece as the word it is asked about, or in another.
enum class Place : std::uint8_t
{
    SamePiece,
    OtherPiece,
};

// A run read only one way (its letters of one script without look-alikes, of the other all
// look-alikes) says that script; one that reads either way, or neither, has no say and is
// looked past. So is an abbreviation in capitals: "IBM" and "ДОС" are at home in sentences of
// either script. A Latin letter alone in a piece next to the word is a list of letters or a
// formula ("витамины A, B и C", "x = y"): nothing to be told past it, unless it is an
// initial. A Cyrillic one that is a Russian word ("а у меня") is looked past.
Side sayOf(const Run& run, Place place)
{
    if (run.abbreviation())
        return Side::Transparent;
    const bool cyrillic = run.unmatched[index(Script::Cyrillic)] > 0;
    const bool latin = run.unmatched[index(Script::Latin)] > 0;
    if (cyrillic != latin)
        return cyrillic ? Side::Cyrillic : Side::Latin;
    const bool loneLetter = place == Place::OtherPiece && run.letterCount() == 1 && !run.initial;
    if (loneLetter && !lookalikes::isRussianOneLetterWord(run.first))
        return Side::Unknown;
    return Side::Transparent;
}

// The runs of one piece.
struct PieceLetters
{
    std::vector<Run> runs;
    bool stopAtEnd = false; // a digit or sign after the last run; with no runs: anywhere
    // Whether it ends a sentence (a stop, perhaps inside quotes or brackets) or is a dash
    // alone, the start of a line of a dialogue: what follows may start with a capital.
    bool endsSentence = false;

    // What the runs from `from` on say, seen from before them.
    Side lookForward(std::size_t from, Place place) const
    {
        for (std::size_t r = from; r < runs.size(); ++r) {
            if (runs[r].stopBefore)
                return Side::Unknown;
            if (const Side side = sayOf(runs[r], place); side != Side::Transparent)
                return side;
        }
        return stopAtEnd ? Side::Unknown : Side::Transparent;
    }

    // What the runs before `before` say, seen from after them.
    Side lookBackward(std::size_t before, Place place) const
    {
        if (runs.empty())
            return stopAtEnd ? Side::Unknown : Side::Transparent;
        for (std::size_t r = before; r > 0; --r) {
            if (r == runs.size() ? stopAtEnd : runs[r].stopBefore)
                return Side::Unknown;
            if (const Side side = sayOf(runs[r - 1], place); side != Side::Transparent)
                return side;
        }
        return runs.front().stopBefore ? Side::Unknown : Side::Transparent;
    }
};

inline utf8::Character decodeAt(std::string_view text, std::size_t at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80)
        return {byte, 1};
    return utf8::decode(text.data() + at, text.data() + text.size());
}

static_assert(static_cast<std::size_t>(Kind::Cyrillic) == index(Script::Cyrillic) &&
              static_cast<std::size_t>(Kind::Latin) == index(Script::Latin));

// The run being read, in scalars that stay in registers: a Run built up field by field in
// memory costs more than the rest of the reading.
struct RunReader
{
    std::size_t begin = 0;
    std::size_t end = 0;
    char32_t first = 0;
    char16_t lookalike = 0;
    bool stopBefore = false;
    unsigned cyrillic = 0;
    unsigned latin = 0;
    unsigned cyrillicUnmatched = 0;
    unsigned latinUnmatched = 0;
    unsigned capitals = 0;

    void add(const lookalikes::Character& character)
    {
        const bool cyrillicLetter = character.kind == Kind::Cyrillic;
        const bool unmatchedLetter = character.lookalike == 0;
        cyrillic += cyrillicLetter;
        latin += !cyrillicLetter;
        cyrillicUnmatched += cyrillicLetter && unmatchedLetter;
        latinUnmatched += !cyrillicLetter && unmatchedLetter;
        capitals += character.is(lookalikes::kCapital);
    }

    Run run(std::string_view text) const
    {
        Run run;
        run.begin = static_cast<Run::Count>(begin);
        run.end = static_cast<Run::Count>(end);
        run.letters = {static_cast<Run::Count>(cyrillic), static_cast<Run::Count>(latin)};
        run.unmatched = {static_cast<Run::Count>(cyrillicUnmatched),
                         static_cast<Run::Count>(latinUnmatched)};
        run.capitals = static_cast<Run::Count>(capitals);
        run.lookalike = lookalike;
        run.first = first;
        run.stopBefore = stopBefore;
        run.initial =
            capitals == 1 && cyrillic + latin == 1 && end < text.size() && text[end] == '.';
        return run;
    }
};

// Decodes a piece once into its runs. A run is read in a loop of its own: most characters are
// letters, and they need none of the bookkeeping of the signs.
void analyze(std::string_view text, PieceLetters& out)
{
    std::vector<Run>& runs = out.runs;
    runs.clear();
    bool stop = false;
    bool lastIsStop = false; // of the characters other than closing quotes and brackets
    bool dashesOnly = true;
    for (std::size_t at = 0; at < text.size();) {
        utf8::Character decoded = decodeAt(text, at);
        lookalikes::Character character = lookalikes::classify(decoded.codePoint);
        if (character.kind <= Kind::Latin) {
            RunReader reader{.begin = at,
                             .first = decoded.codePoint,
                             .lookalike = character.lookalike,
                             .stopBefore = stop};
            do {
                if (character.kind != Kind::Mark)
                    reader.add(character);
                at += decoded.length;
                if (at == text.size())
                    break;
                decoded = decodeAt(text, at);
                character = lookalikes::classify(decoded.codePoint);
            } while (character.kind <= Kind::Mark);
            reader.end = at;
            runs.push_back(reader.run(text));
            stop = lastIsStop = dashesOnly = false;
            if (at == text.size())
                break;
        }
        // A sign, or a mark with no letter to carry it.
        if (!character.is(lookalikes::kCloses) || character.is(lookalikes::kStop))
            lastIsStop = character.is(lookalikes::kStop);
        dashesOnly = dashesOnly && character.is(lookalikes::kDash);
        stop = stop || character.kind == Kind::Other;
        at += decoded.length;
    }
    out.stopAtEnd = stop;
    out.endsSentence = lastIsStop || (dashesOnly && !text.empty());
}

// Why a run changes script.
enum class Basis : std::uint8_t
{
    Majority,    // more letters of the script it goes to, the others all look-alikes
    OnlyReading, // the other script has letters without look-alikes; this one has none
    WordsAround, // either script could be meant: the neighbours say which
};

struct Verdict
{
    Script target;
    Basis basis;
};

struct Neighbours
{
    Side before = Side::Unknown;
    Side after = Side::Unknown;

    // The script both sides say, or one where the other is the edge.
    std::optional<Script> agreed() const { return agreedWith(before, after); }

    // The script the sides say, where one says it and the other says nothing against it.
    std::optional<Script> notDisputed() const
    {
        return agreedWith(before == Side::Unknown ? Side::Edge : before,
                          after == Side::Unknown ? Side::Edge : after);
    }

private:
    static std::optional<Script> agreedWith(Side one, Side two)
    {
        if (one == Side::Edge)
            one = two;
        if (two == Side::Edge)
            two = one;
        if (one != two)
            return std::nullopt;
        if (one == Side::Cyrillic)
            return Script::Cyrillic;
        if (one == Side::Latin)
            return Script::Latin;
        return std::nullopt;
    }
};

// Letters of both scripts: whichever script all of it can be written in, else the one with
// more letters, else the one the neighbours say. A mixed word is wrong either way, so that
// one side's say is enough there.
template <typename Around> std::optional<Verdict> judgeMixed(const Run& run, Around around)
{
    const bool cyrillic = run.readsAs(Script::Cyrillic);
    const bool latin = run.readsAs(Script::Latin);
    if (cyrillic != latin) {
        const Script target = cyrillic ? Script::Cyrillic : Script::Latin;
        const bool more = run.letters[index(target)] > run.letters[index(other(target))];
        return Verdict{target, more ? Basis::Majority : Basis::OnlyReading};
    }
    if (!cyrillic)
        return std::nullopt;
    const std::size_t cyrillicLetters = run.letters[index(Script::Cyrillic)];
    const std::size_t latinLetters = run.letters[index(Script::Latin)];
    if (cyrillicLetters != latinLetters)
        return Verdict{cyrillicLetters > latinLetters ? Script::Cyrillic : Script::Latin,
                       Basis::Majority};
    if (const std::optional<Script> script = around().notDisputed())
        return Verdict{*script, Basis::WordsAround};
    return std::nullopt;
}

// Whether a letter that is a piece's only one can stand for its look-alike in `target`, from
// what is around it in the piece: nothing else than the punctuation prose puts before and
// after words (not ":O" or "C++"). A Cyrillic letter alone among Latin words is a slip, Latin
// text has no use for one. A Latin one among Russian words is often meant (a point, a vitamin,
// a variable), and taken for Cyrillic only where it is a Russian word ("a" for "а") or an
// initial ("B. Иванов"); a capital only where a capital starts a word there: at the start of
// a sentence, a line or a quotation ("B лесу", "\"K ноге!\""), or after a word in capitals
// ("ЗАКОНЫ B СЕКСЕ"). Before a colon it is a drive ("C:") unless it marks a question or an
// answer ("В:", "О:").
bool standsAlone(std::string_view text, const Run& run, Script target, bool capitalStart)
{
    for (std::size_t at = 0; at < run.begin;) {
        const utf8::Character decoded = decodeAt(text, at);
        const lookalikes::Character character = lookalikes::classify(decoded.codePoint);
        if (!character.is(lookalikes::kOpens))
            return false;
        capitalStart = capitalStart || character.is(lookalikes::kQuote);
        at += decoded.length;
    }
    const bool colonAllowed =
        target == Script::Latin || lookalikes::isRussianDialogueMark(run.lookalike);
    for (std::size_t at = run.end; at < text.size();) {
        const utf8::Character decoded = decodeAt(text, at);
        const bool colon = decoded.codePoint == U':';
        if (!lookalikes::classify(decoded.codePoint).is(lookalikes::kCloses) &&
            !(colon && colonAllowed))
            return false;
        at += decoded.length;
    }
    if (target == Script::Latin || run.initial)
        return true;
    return lookalikes::isRussianOneLetterWord(run.lookalike) && (run.capitals == 0 || capitalStart);
}

// A letter alone, of one script, that looks like one of the other: the other's where the
// neighbours agree on it. Nothing says this one is wrong, so that both sides must.
template <typename Around> std::optional<Verdict> judgeLoneLetter(const Run& run, Around around)
{
    if (run.lookalike == 0)
        return std::nullopt;
    const std::optional<Script> script = around().agreed();
    if (script != other(run.script()))
        return std::nullopt;
    return Verdict{*script, Basis::WordsAround};
}

// The first letter of the run in `script` that has no look-alike in the other.
char32_t firstUnmatched(std::string_view text, const Run& run, Script script)
{
    const auto kind = static_cast<Kind>(index(script));
    for (std::size_t at = run.begin; at < run.end;) {
        const utf8::Character decoded = decodeAt(text, at);
        const lookalikes::Character character = lookalikes::classify(decoded.codePoint);
        if (character.kind == kind && character.lookalike == 0)
            return decoded.codePoint;
        at += decoded.length;
    }
    return 0;
}

void appendCount(std::string& out, Script script, std::size_t count)
{
    out += name(script);
    out += ' ';
    out += std::to_string(count);
}

// "cyrillic 2, latin 3 look-alikes; н has no latin look-alike"
void appendReason(std::string& out, std::string_view text, const Run& run, const Verdict& verdict)
{
    if (!out.empty())
        out += "; ";
    const Script replaced = other(verdict.target);
    const std::size_t count = run.letters[index(replaced)];
    appendCount(out, verdict.target, run.letters[index(verdict.target)]);
    out += ", ";
    appendCount(out, replaced, count);
    out += count == 1 ? " look-alike" : " look-alikes";
    if (verdict.basis == Basis::OnlyReading) {
        out += "; ";
        utf8::append(out, firstUnmatched(text, run, verdict.target));
        out += " has no ";
        out += name(replaced);
        out += " look-alike";
    } else if (verdict.basis == Basis::WordsAround) {
        out += "; the words around are ";
        out += name(verdict.target);
    }
}

// The run's letters of the other script as their look-alikes in `target`; the rest as it was.
void appendRewritten(std::string& out, std::string_view text, const Run& run, Script target)
{
    const Kind replaced = target == Script::Cyrillic ? Kind::Latin : Kind::Cyrillic;
    for (std::size_t at = run.begin; at < run.end;) {
        const utf8::Character decoded = decodeAt(text, at);
        const lookalikes::Character character = lookalikes::classify(decoded.codePoint);
        if (character.kind == replaced)
            utf8::append(out, character.lookalike);
        else
            out.append(text, at, decoded.length);
        at += decoded.length;
    }
}

bool endsInCapitals(const PieceLetters& letters)
{
    if (letters.runs.empty())
        return false;
    const Run& last = letters.runs.back();
    return last.letterCount() >= 2 && last.capitals == last.letterCount();
}

bool isBlankPiece(const Piece& piece)
{
    const char c = piece.text.empty() ? '\0' : piece.text.front();
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

class LookalikeRepair : public WordRepair
{
protected:
    void decide(std::vector<Piece>& pieces, std::size_t count, bool atEnd) override
    {
        for (std::size_t i = 0; i < count; ++i)
            decidePiece(pieces, i, atEnd);
        if (atEnd)
            behind_ = {};
    }

private:
    // What the pieces before say, looking back from the next one.
    struct Behind
    {
        Side side = Side::Edge;
        std::size_t transparent = 0; // pieces since the one that said it
        bool capitalStart = true;    // a capital may start a word here: the start of the text,
                                     // a line or a sentence, or after a word in capitals
    };

    void decidePiece(std::vector<Piece>& pieces, std::size_t i, bool atEnd)
    {
        Piece& piece = pieces[i];
        if (!piece.word) {
            passBy(piece);
            return;
        }
        analyze(piece.text, letters_);
        rebuilt_.clear();
        bool changed = false;
        std::size_t copied = 0;
        const std::vector<Run>& runs = letters_.runs;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const std::optional<Verdict> verdict = judge(pieces, i, r, atEnd);
            if (!verdict)
                continue;
            rebuilt_.append(piece.text, copied, runs[r].begin - copied);
            appendRewritten(rebuilt_, piece.text, runs[r], verdict->target);
            if (keepsChanges())
                appendReason(piece.reason, piece.text, runs[r], *verdict);
            copied = runs[r].end;
            changed = true;
        }
        if (changed) {
            rebuilt_.append(piece.text, copied);
            piece.result = rebuilt_;
        }
        passBy(letters_.lookBackward(runs.size(), Place::OtherPiece));
        behind_.capitalStart = letters_.endsSentence || endsInCapitals(letters_);
    }

    std::optional<Verdict> judge(const std::vector<Piece>& pieces, std::size_t i, std::size_t r,
                                 bool atEnd)
    {
        const Run& run = letters_.runs[r];
        const auto around = [&] { return neighbours(pieces, i, r, atEnd); };
        if (run.mixed())
            return judgeMixed(run, around);
        if (run.letterCount() != 1)
            return std::nullopt;
        // One letter among others ("т.e.") can be any look-alike; one on its own must stand
        // alone in the other script.
        if (letters_.runs.size() == 1 &&
            !standsAlone(pieces[i].text, run, other(run.script()), behind_.capitalStart))
            return std::nullopt;
        return judgeLoneLetter(run, around);
    }

    // A run among others in its piece ("т.e.", "O'Коннор", "p-n-р") goes by them, the closest
    // words it has, where they say anything; else, like a run alone, by the pieces around.
    Neighbours neighbours(const std::vector<Piece>& pieces, std::size_t i, std::size_t r,
                          bool atEnd)
    {
        const Side before = letters_.lookBackward(r, Place::SamePiece);
        const Side after = letters_.lookForward(r + 1, Place::SamePiece);
        if (before != Side::Transparent || after != Side::Transparent)
            return {before == Side::Transparent ? Side::Edge : before,
                    after == Side::Transparent ? Side::Edge : after};
        return {behind_.side, ahead(pieces, i, atEnd)};
    }

    // What the pieces after piece i say, as far as kAhead pieces: as far as the frame
    // always has, so that the answer does not depend on where the input was cut.
    Side ahead(const std::vector<Piece>& pieces, std::size_t i, bool atEnd)
    {
        for (std::size_t j = i + 1; j <= i + kAhead; ++j) {
            if (j == pieces.size())
                return atEnd ? Side::Edge : Side::Unknown;
            const Piece& piece = pieces[j];
            if (!piece.word) {
                if (isBlankPiece(piece))
                    continue;
                return Side::Unknown;
            }
            analyze(piece.text, aheadLetters_);
            if (const Side side = aheadLetters_.lookForward(0, Place::OtherPiece);
                side != Side::Transparent)
                return side;
        }
        return Side::Unknown;
    }

    // Keeps what the pieces so far say, for the piece after: the last say, while no more
    // than kAhead pieces without one have come since (as ahead looks).
    void passBy(Side side)
    {
        if (side != Side::Transparent) {
            behind_.side = side;
            behind_.transparent = 0;
            return;
        }
        if (++behind_.transparent > kAhead)
            behind_.side = Side::Unknown;
    }

    // Blanks (where a line break starts a line) or a stretch too long to be a word.
    void passBy(const Piece& piece)
    {
        if (!isBlankPiece(piece)) {
            passBy(Side::Unknown);
            behind_.capitalStart = false;
            return;
        }
        passBy(Side::Transparent);
        if (piece.text.find('\n') != std::string::npos)
            behind_.capitalStart = true;
    }

    Behind behind_;
    PieceLetters letters_;
    PieceLetters aheadLetters_;
    std::string rebuilt_;
};

} // namespace

std::unique_ptr<WordRepair> makeLookalikeRepair()
{
    return std::make_unique<LookalikeRepair>();
}

std::string fixLookalikes(std::string_view text)
{
    return throughWhole(*makeLookalikeRepair(), text);
}

} // namespace viralon::repair
