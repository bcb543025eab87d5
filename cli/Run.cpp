/*
 * Carries a run from the argument list to the exit status. Parsing, reading a scheme file and
 * checking the rules against the encoding all come before any output, so a failure there gives
 * status 2 with nothing written to standard output. The chosen action then writes through an
 * Output, which a conversion shares among its files. A file that cannot be read makes the status 1
 * but lets the others go on, while a failed write ends the run.
 */
#include "cli/Run.h"

#include "cli/Arguments.h"
#include "cli/StreamFilter.h"
#include "conversion/schemes/Schemes.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace viralon::cli {

namespace {

constexpr const char* kProgram = "viralon-convert";

void writeError(const std::string& message)
{
    // The line is put together first and handed over in one write. If that fails, there is nowhere
    // left to report it.
    const std::string line = std::string(kProgram) + ": " + message + "\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

int usageError(const std::string& message)
{
    writeError(message + "\nTry '" + kProgram + " --help' for more information.");
    return 2;
}

// A reader that has gone away is no error of ours: end quietly, as cat does, by the signal
// the write would have raised had it not been ignored.
[[noreturn]] void endOnClosedPipe()
{
    // The default action has to be restored before the raise, or an ignored signal would do
    // nothing. _exit is reached only if the signal does not end the process, for instance while it
    // is blocked.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    _exit(1);
}

// Returns false when the file could not be read (the reason is reported).
bool convertFile(const std::string& name, const Arguments& arguments, Output& output)
{
    const bool standardInput = name == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        writeError(name + ": " + std::strerror(errno));
        return false;
    }
    // Only read errors come back as a value; a WriteError passes through here and is caught in
    // run().
    const int readError = convertStream(fd, arguments, output);
    if (!standardInput)
        ::close(fd);
    if (readError != 0) {
        writeError(name + ": " + std::strerror(readError));
        return false;
    }
    return true;
}

int convertAll(const Arguments& arguments)
{
    const std::vector<std::string> files =
        arguments.files.empty() ? std::vector<std::string>{"-"} : arguments.files;
    const std::string mode(arguments.mode->name);
    // A repair has no rules, so the pointer must be tested before describeConversion gets what it
    // points to.
    if (arguments.verbose && arguments.rules != nullptr)
        writeError(mode + ": " + describeConversion(*arguments.rules));
    else if (arguments.verbose)
        writeError(mode + ": word by word, each decided with the words around it");
    Output output(STDOUT_FILENO);
    bool allRead = true;
    // The call stands to the left of && so that it runs for each file; the other way round, one
    // failure would skip all the files after it.
    for (const std::string& file : files)
        allRead = convertFile(file, arguments, output) && allRead;
    return allRead ? 0 : 1;
}

std::string schemeList()
{
    std::string text;
    for (const SchemeListing& scheme : listSchemes())
        text += std::string(scheme.name) + "\t" + std::string(scheme.description) + "\n";
    return text;
}

// Windows-1251 has no room for the diacritics of some schemes: say so before converting
// rather than fail halfway through.
void requireWritable(const Arguments& arguments)
{
    // UTF-8 can hold whatever the rules write, and repairs have no rules to look through. For a
    // scheme file this must run after useSchemeFile, since until then rules is null and the check
    // would pass unmade.
    if (arguments.encoding != Encoding::Cp1251 || arguments.rules == nullptr)
        return;
    if (const std::optional<std::string> piece = pieceOutsideCp1251(*arguments.rules))
        throw UsageError("the conversion writes \"" + *piece +
                         "\", which Windows-1251 cannot hold; use -e utf-8");
}

} // namespace

int run(const std::vector<std::string>& argumentList)
{
    Arguments arguments;
    try {
        arguments = parseArguments(argumentList);
        // The action is tested too, so "--help" beside "--scheme-file" never opens the file.
        if (!arguments.schemeFile.empty() && arguments.action == Arguments::Action::Convert)
            useSchemeFile(arguments);
        if (arguments.action == Arguments::Action::Convert)
            requireWritable(arguments);
    } catch (const UsageError& error) {
        return usageError(error.what());
    } catch (const SchemeError& error) {
        writeError(error.what());
        return 2;
    }
    // A failed write stops everything: what follows could not be written either.
    try {
        switch (arguments.action) {
        case Arguments::Action::ShowHelp:
            Output(STDOUT_FILENO).write(usageText());
            return 0;
        case Arguments::Action::ShowVersion:
            Output(STDOUT_FILENO).write(versionText());
            return 0;
        case Arguments::Action::ListSchemes:
            Output(STDOUT_FILENO).write(schemeList());
            return 0;
        case Arguments::Action::Convert:
            return convertAll(arguments);
        }
    } catch (const WriteError& failure) {
        if (failure.error == EPIPE)
            endOnClosedPipe();
        writeError(std::string("write error: ") + std::strerror(failure.error));
        return 1;
    }
    return 0;
}

} // namespace viralon::cli
