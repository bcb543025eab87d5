#include "tests/support/Process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace viralon::testing {

namespace {

struct Pipe
{
    int read = -1;
    int write = -1;

    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        read = fds[0];
        write = fds[1];
    }
};

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

[[noreturn]] void execute(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    _exit(127);
}

[[noreturn]] void execChild(const std::vector<std::string>& argv, const ProcessOptions& options,
                            Pipe& in, Pipe& out, Pipe& err)
{
    ::dup2(in.read, STDIN_FILENO);
    if (options.outputFile) {
        const int fd = ::open(options.outputFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDOUT_FILENO);
    } else {
        ::dup2(out.write, STDOUT_FILENO);
    }
    ::dup2(err.write, STDERR_FILENO);
    if (options.nonBlockingInput)
        ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    if (options.nonBlockingOutput)
        ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    std::signal(SIGPIPE, options.ignoreSigpipe ? SIG_IGN : SIG_DFL);
    if (options.runAsUser) {
        // Group first: once the user is changed, the group can no longer be.
        const auto id = static_cast<uid_t>(*options.runAsUser);
        if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) {
            std::perror("cannot change user");
            _exit(126);
        }
    }
    for (const auto& [name, value] : options.environment) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    execute(argv);
}

// Waits for the program to end; one that outlives `timeLimit` is killed.
int waitForEnd(pid_t pid, std::chrono::steady_clock::time_point started,
               const std::optional<std::chrono::milliseconds>& timeLimit)
{
    int status = 0;
    while (timeLimit && std::chrono::steady_clock::now() - started <= *timeLimit) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (timeLimit)
        ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return status;
}

} // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    Pipe in, out, err;
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
        execChild(argv, options, in, out, err);

    closeFd(in.read);
    closeFd(out.write);
    closeFd(err.write);
    if (options.closeOutput || options.outputFile)
        closeFd(out.read);
    // Our own writes to a child that has stopped reading must not end this process.
    const auto oldHandler = std::signal(SIGPIPE, SIG_IGN);

    ProcessResult result;
    std::size_t sent = 0;
    if (options.input.empty())
        closeFd(in.write);
    else // never block on a full pipe while the program waits for us to read its output
        ::fcntl(in.write, F_SETFL, ::fcntl(in.write, F_GETFL) | O_NONBLOCK);
    const auto started = std::chrono::steady_clock::now();
    std::optional<int> endStatus;
    std::optional<std::chrono::steady_clock::time_point> endedAt;
    while (in.write >= 0 || out.read >= 0 || err.read >= 0) {
        const auto now = std::chrono::steady_clock::now();
        if (options.timeLimit) {
            int status = 0;
            if (!endedAt && ::waitpid(pid, &status, WNOHANG) == pid) {
                endStatus = status;
                endedAt = now;
            }
            if (endedAt ? now - *endedAt > options.outputAfterExit
                        : now - started > *options.timeLimit)
                break;
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - started);
        const bool readingOutput = waited >= options.outputReadDelay;
        pollfd fds[3] = {{in.write, POLLOUT, 0},
                         {readingOutput ? out.read : -1, POLLIN, 0},
                         {err.read, POLLIN, 0}};
        int timeout =
            readingOutput ? -1 : static_cast<int>((options.outputReadDelay - waited).count()) + 1;
        // A bounded run looks at the clock and at the program now and then.
        constexpr int kBoundedPollMs = 100;
        if (options.timeLimit)
            timeout = timeout < 0 ? kBoundedPollMs : std::min(timeout, kBoundedPollMs);
        if (::poll(fds, 3, timeout) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (in.write >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
            std::size_t size = options.input.size() - sent;
            if (options.nextWriteSize)
                size = std::min(size, std::max<std::size_t>(1, options.nextWriteSize()));
            const ssize_t n = ::write(in.write, options.input.data() + sent, size);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            if (n > 0 && options.pauseAfterWrite.count() > 0)
                std::this_thread::sleep_for(options.pauseAfterWrite);
            const bool full = n < 0 && (errno == EAGAIN || errno == EINTR);
            if ((n < 0 && !full) || sent == options.input.size())
                closeFd(in.write);
        }
        char buffer[65536];
        for (int i = 1; i <= 2; ++i) {
            int& fd = i == 1 ? out.read : err.read;
            if (fd >= 0 && (fds[i].revents & (POLLIN | POLLERR | POLLHUP))) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    closeFd(fd);
                else
                    (i == 1 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    result.outputClosed = out.read < 0 && err.read < 0;
    closeFd(in.write);
    closeFd(out.read);
    closeFd(err.read);
    const int status = endStatus ? *endStatus : waitForEnd(pid, started, options.timeLimit);
    std::signal(SIGPIPE, oldHandler);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::string& logFile,
                                     const std::string& workingDirectory)
{
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0)
            _exit(126);
        execute(argv);
    }
}

BackgroundProcess::~BackgroundProcess()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_)
            return;
        ::usleep(20'000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

bool BackgroundProcess::running()
{
    return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0;
}

} // namespace viralon::testing
