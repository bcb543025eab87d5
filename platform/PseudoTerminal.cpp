#include "platform/PseudoTerminal.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path processFolder(std::int64_t processId)
{
    return fs::path("/proc") / std::to_string(processId);
}

// The multiplexer every pseudo-terminal master is opened from: the global one, or that of a
// devpts mounted on its own.
bool isMultiplexer(const fs::path& target)
{
    return target == "/dev/ptmx" || target == "/dev/pts/ptmx";
}

std::optional<bool> ownDescriptorsHoldMaster(std::int64_t processId)
{
    std::error_code error;
    fs::directory_iterator descriptors(processFolder(processId) / "fd", error);
    if (error)
        return std::nullopt;
    for (const fs::directory_entry& descriptor : descriptors) {
        const fs::path target = fs::read_symlink(descriptor, error);
        if (!error && isMultiplexer(target))
            return true;
    }
    return false;
}

// The parent of each process, from the field after the command name in /proc/<id>/stat (the
// name itself may hold spaces and parentheses).
std::multimap<std::int64_t, std::int64_t> childrenByParent()
{
    std::multimap<std::int64_t, std::int64_t> children;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        const std::string line((std::istreambuf_iterator<char>(stat)), {});
        const std::size_t nameEnd = line.rfind(')');
        if (nameEnd == std::string::npos)
            continue;
        std::istringstream fields(line.substr(nameEnd + 1));
        char state = 0;
        std::int64_t parent = 0;
        if (fields >> state >> parent)
            children.emplace(parent, std::stoll(name));
    }
    return children;
}

// The processes the program started, at any depth, that run its own executable: its helpers,
// not the other programs it launched.
std::vector<std::int64_t> helpersOf(std::int64_t processId)
{
    std::error_code error;
    const fs::path program = fs::read_symlink(processFolder(processId) / "exe", error);
    if (error)
        return {};
    const auto children = childrenByParent();
    std::vector<std::int64_t> helpers;
    std::vector<std::int64_t> waiting{processId};
    while (!waiting.empty()) {
        const std::int64_t parent = waiting.back();
        waiting.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto child = first; child != last; ++child) {
            const fs::path runs = fs::read_symlink(processFolder(child->second) / "exe", error);
            if (error || runs != program)
                continue;
            helpers.push_back(child->second);
            waiting.push_back(child->second);
        }
    }
    return helpers;
}

} // namespace

std::optional<bool> holdsTerminalMaster(std::int64_t processId)
{
    if (processId <= 0)
        return std::nullopt;
    const std::optional<bool> own = ownDescriptorsHoldMaster(processId);
    if (own != false)
        return own;
    for (const std::int64_t helper : helpersOf(processId)) {
        if (ownDescriptorsHoldMaster(helper) == true)
            return true;
    }
    return false;
}
