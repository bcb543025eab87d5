// Another user's program on the same machine, for the tests of what Viralon lets others reach.
//   viralon-test-stranger listen ADDRESS LOG   listens on ADDRESS (a path, or @name in the
//       abstract namespace) as if it were Viralon: answers "0 " to every read and appends all
//       it is sent to LOG, which it makes empty once it listens.
//   viralon-test-stranger ask ADDRESS REQUEST  sends REQUEST and a line break to ADDRESS and
//       prints what comes back within a second.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

socklen_t toAddress(const std::string& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    std::string raw = name;
    std::size_t extra = 1; // a path's terminating NUL
    if (!raw.empty() && raw[0] == '@') {
        raw[0] = '\0';
        extra = 0;
    }
    if (raw.size() + extra > sizeof address.sun_path)
        return 0;
    std::memcpy(address.sun_path, raw.data(), raw.size());
    return socklen_t(offsetof(sockaddr_un, sun_path) + raw.size() + extra);
}

int listen(const std::string& name, const std::string& log)
{
    sockaddr_un address;
    const socklen_t length = toAddress(name, address);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (length == 0 || ::bind(listening, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listening, 16) != 0) {
        std::perror("cannot listen");
        return 1;
    }
    std::ofstream(log, std::ios::trunc).flush();
    for (;;) {
        const int connected = ::accept(listening, nullptr, nullptr);
        if (connected < 0)
            continue;
        pollfd waiting{connected, POLLIN, 0};
        char buffer[4096];
        ssize_t got = 0;
        while (::poll(&waiting, 1, 2000) > 0 &&
               (got = ::read(connected, buffer, sizeof buffer)) > 0) {
            std::ofstream(log, std::ios::app | std::ios::binary).write(buffer, got);
            (void)!::write(connected, "0 \n", 3);
        }
        ::close(connected);
    }
}

int ask(const std::string& name, const std::string& request)
{
    sockaddr_un address;
    const socklen_t length = toAddress(name, address);
    const int connected = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (length == 0 || ::connect(connected, reinterpret_cast<sockaddr*>(&address), length) != 0)
        return 0; // nothing to hear from: nothing printed
    const std::string line = request + "\n";
    (void)!::write(connected, line.data(), line.size());
    pollfd waiting{connected, POLLIN, 0};
    char buffer[4096];
    ssize_t got = 0;
    while (::poll(&waiting, 1, 1000) > 0 && (got = ::read(connected, buffer, sizeof buffer)) > 0)
        std::fwrite(buffer, 1, size_t(got), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "listen") == 0)
        return listen(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "ask") == 0)
        return ask(argv[2], argv[3]);
    std::fputs("usage: viralon-test-stranger listen ADDRESS LOG | ask ADDRESS REQUEST\n", stderr);
    return 2;
}
