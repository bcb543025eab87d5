#include "platform/PseudoTerminal.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The multiplexer every pseudo-terminal master is opened from: the global one, or that of a
// devpts mounted on its own.
bool isMultiplexer(const std::filesystem::path& target)
{
    return target == "/dev/ptmx" || target == "/dev/pts/ptmx";
}

} // namespace

std::optional<bool> holdsTerminalMaster(std::int64_t processId)
{
    if (processId <= 0)
        return std::nullopt;
    std::error_code error;
    std::filesystem::directory_iterator descriptors(
        std::filesystem::path("/proc") / std::to_string(processId) / "fd", error);
    if (error)
        return std::nullopt;
    for (const std::filesystem::directory_entry& descriptor : descriptors) {
        const std::filesystem::path target = std::filesystem::read_symlink(descriptor, error);
        if (!error && isMultiplexer(target))
            return true;
    }
    return false;
}
