#include "conversion/repair/WordRepair.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace viralon::repair {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

std::string_view WordRepair::feed(std::string_view chunk)
{
    output_.clear();
    while (!chunk.empty()) {
        const bool blank = isBlank(chunk.front());
        if (!unfinished_.empty() && blank != unfinishedBlank_)
            endPiece();
        unfinishedBlank_ = blank;
        // The run of bytes of the same kind, taken at once.
        std::size_t run = 1;
        while (run < chunk.size() && isBlank(chunk[run]) == blank)
            ++run;
        if (!blank)
            run = std::min(run, kLongest + 1 - unfinished_.size());
        unfinished_.append(chunk.substr(0, run));
        chunk.remove_prefix(run);
        if (!blank && unfinished_.size() > kLongest) {
            unfinishedLong_ = true;
            endPiece();
        }
    }
    emitDecided(false);
    return output_;
}

std::string_view WordRepair::finish()
{
    output_.clear();
    if (!unfinished_.empty())
        endPiece();
    emitDecided(true);
    offset_ = 0;
    unfinishedLong_ = false;
    return output_;
}

std::vector<Change> WordRepair::takeChanges()
{
    return std::exchange(changes_, {});
}

// A stretch over kLongest bytes is no word: its parts go on as they are, and so does the rest
// of it up to the next blank.
void WordRepair::endPiece()
{
    Piece piece;
    piece.offset = offset_;
    piece.word = !unfinishedBlank_ && !unfinishedLong_;
    piece.text = std::move(unfinished_);
    offset_ += piece.text.size();
    if (unfinishedBlank_)
        unfinishedLong_ = false;
    unfinished_.clear();
    waiting_.push_back(std::move(piece));
}

// The pieces are decided kBatch at a time, each batch with the kAhead after it and nothing
// more: the same windows whatever the pieces the text came in, so that a text streamed gets
// exactly the decisions it gets whole.
void WordRepair::emitDecided(bool atEnd)
{
    std::size_t start = 0; // the pieces before it are out; erased once, at the end
    for (;;) {
        const std::size_t left = waiting_.size() - start;
        if (left == 0 || (!atEnd && left <= kBatch + kAhead))
            break;
        const bool last = left <= kBatch + kAhead;
        const std::size_t size = last ? left : kBatch + kAhead;
        const std::size_t count = last ? size : kBatch;
        const auto first = waiting_.begin() + static_cast<std::ptrdiff_t>(start);
        std::vector<Piece>& window = window_;
        window.assign(std::make_move_iterator(first),
                      std::make_move_iterator(first + static_cast<std::ptrdiff_t>(size)));
        decide(window, count, last);
        for (std::size_t i = 0; i < count; ++i) {
            const Piece& piece = window[i];
            output_ += piece.result.empty() ? piece.text : piece.result;
            if (keepChanges_ && !piece.result.empty() && piece.result != piece.text)
                changes_.push_back({piece.offset, piece.text, piece.result, piece.reason});
        }
        std::move(window.begin() + static_cast<std::ptrdiff_t>(count), window.end(),
                  first + static_cast<std::ptrdiff_t>(count));
        start += count;
    }
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(start));
}

} // namespace viralon::repair
