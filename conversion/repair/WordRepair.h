#pragma once

#include "conversion/TextFilter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace viralon::repair {

// One word a repair changed, for a user who wants to see why.
struct Change
{
    std::uint64_t offset = 0; // of the word's first byte in the whole input
    std::string word;         // as it was
    std::string result;       // as the repair left it
    std::string reason;       // the scores that decided it, in one line
};

// A stretch of the text between blanks (spaces, tabs, line breaks), or a run of blanks, as the
// repairs see it.
struct Piece
{
    std::string text;
    std::uint64_t offset = 0;
    bool word = false;  // false: blanks, or a stretch too long to be a word; repairs leave it
    std::string result; // what a repair makes of it; empty where it changes nothing
    std::string reason; // why, where it changed
};

// A repair that decides stretch by stretch, with a few stretches either side as context, fed
// in pieces split anywhere. It holds back an unfinished stretch and the ones still waiting for
// context; memory stays bounded (a stretch over kLongest bytes is passed through unchanged).
class WordRepair : public TextFilter
{
public:
    static constexpr std::size_t kLongest = 256;

    std::string_view feed(std::string_view chunk) final;
    std::string_view finish() final;

    // Keep the changes for takeChanges (off at first: a long text changes many words).
    void keepChanges(bool keep) { keepChanges_ = keep; }
    // The changes decided since the last call, where they are kept.
    std::vector<Change> takeChanges();

protected:
    // Whether the changes are kept, and so their reasons wanted.
    bool keepsChanges() const { return keepChanges_; }

    // Pieces that wait, after the ones decided, as what follows them; and how many are decided
    // at a time.
    static constexpr std::size_t kAhead = 16;
    static constexpr std::size_t kBatch = 32;

    // Decides pieces[0, count) (setting `result`, and `reason` where it changes one), with
    // pieces[count, size) as what follows, for context (kAhead of them, and no more, so that
    // the decisions never depend on how the text was split); `result` comes empty, and stays so
    // for a piece left as it is.
    // Pieces that are no words come too. Called in order over the whole text; at the end
    // `count` is all of them, and `atEnd` is set.
    virtual void decide(std::vector<Piece>& pieces, std::size_t count, bool atEnd) = 0;

private:
    void endPiece();
    void emitDecided(bool atEnd);

    std::vector<Piece> waiting_;
    std::vector<Piece> window_; // the pieces being decided, kept for its room
    std::string unfinished_;    // the stretch being read, not yet known to be whole
    bool unfinishedBlank_ = false;
    bool unfinishedLong_ = false; // over kLongest: no word, passed on in parts
    std::uint64_t offset_ = 0;    // of unfinished_ in the whole input
    std::string output_;
    std::vector<Change> changes_;
    bool keepChanges_ = false;
};

} // namespace viralon::repair
