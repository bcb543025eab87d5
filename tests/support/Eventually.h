#pragma once

#include <chrono>
#include <thread>

namespace viralon::testing {

// Polls until `check` holds or `patience` has passed: the clipboard, a window or a file
// arrives when it arrives, not after a fixed sleep. Returns whether it held.
template <typename Check>
bool eventually(Check check, std::chrono::milliseconds patience = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (check())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return check();
}

} // namespace viralon::testing
