#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace viralon::testing {

struct ProcessResult
{
    std::string out;
    std::string err;
    int exitCode = -1; // when it exited
    int signal = 0;    // when a signal ended it
};

struct ProcessOptions
{
    std::string input;
    // Sizes of the writes that feed `input` to the program; empty: as much as the pipe takes.
    std::function<std::size_t()> nextWriteSize;
    // Send standard output to this file instead of capturing it (e.g. /dev/full).
    std::optional<std::string> outputFile;
    // Close the read end of standard output at once, as a reader that has gone away.
    bool closeOutput = false;
    // Start the program with SIGPIPE ignored, as some shells and runtimes do.
    bool ignoreSigpipe = false;
};

// Runs a program with the given arguments (argv[0] is its path), feeding standard input
// through a real pipe and collecting standard output and error.
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

} // namespace viralon::testing
