#pragma once

#include <chrono>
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
    // Its standard output and error were read to their end, not cut short by `timeLimit`.
    bool outputClosed = false;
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
    // Run as this user and group (root can), with no supplementary groups.
    std::optional<unsigned> runAsUser;
    // Hand the program non-blocking descriptors, as some shells and parent programs do.
    bool nonBlockingInput = false;
    bool nonBlockingOutput = false;
    // A writer that pauses after each write, and a reader that starts reading standard
    // output only this long after the start.
    std::chrono::milliseconds pauseAfterWrite{0};
    std::chrono::milliseconds outputReadDelay{0};
    // Changes to the environment: a name with a value sets it, without one removes it.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    // For a program that may never end, or whose output may outlive it (held by a process it
    // left behind): it is killed once `timeLimit` has passed, and its output is read for at
    // most `outputAfterExit` once it has ended. Unbounded when not set.
    std::optional<std::chrono::milliseconds> timeLimit;
    std::chrono::milliseconds outputAfterExit{3000};
};

// Runs a program with the given arguments (argv[0] is its path, or a name to find on PATH),
// feeding standard input through a real pipe and collecting standard output and error.
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// A program left running while a test works with it; ended (SIGTERM, then SIGKILL) when this
// goes. Its output goes to `logFile`.
class BackgroundProcess
{
public:
    BackgroundProcess(const std::vector<std::string>& argv, const std::string& logFile,
                      const std::string& workingDirectory = {});
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    bool running();
    int pid() const { return pid_; }

private:
    int pid_ = -1;
};

} // namespace viralon::testing
