#pragma once

#include "cli/Arguments.h"
#include "conversion/rules/RuleSet.h"

#include <optional>
#include <string>
#include <string_view>

namespace viralon::cli {

// A write to the output failed; `error` is the errno value.
struct WriteError
{
    int error;
};

// Writes everything it is given to a file descriptor, retrying short writes.
class Output
{
public:
    explicit Output(int fd) : fd_(fd) {}
    // Throws WriteError.
    void write(std::string_view bytes);

private:
    int fd_;
};

// A piece of the rules, as written or in capitals, that Windows-1251 has no bytes for.
std::optional<std::string> pieceOutsideCp1251(const RuleSet& rules);

// How the conversion runs on this processor, in one line, for --verbose.
std::string describeConversion(const RuleSet& rules);

// Converts one input, read from `fd` in chunks, to `output`, as the arguments ask: by their
// rules, or by a word-by-word repair (whose --explain lines then take the text's place). Memory
// stays bounded whatever the input's size. Returns 0, or the errno of a read error (what was
// read before it is converted and written). Throws WriteError.
int convertStream(int fd, const Arguments& arguments, Output& output);

} // namespace viralon::cli
