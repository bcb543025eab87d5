#pragma once

#include <cstdint>
#include <optional>

// What the accessibility bus tells of a program: whether the object that has its keyboard
// focus takes text.
class AccessibleFocus
{
public:
    virtual ~AccessibleFocus() = default;

    // Nothing where no accessibility bus runs, or it does not answer in time. False where the
    // bus runs but the program is not on it (an unknown process counts as not on it).
    virtual std::optional<bool> editable(std::optional<std::int64_t> processId) = 0;
};
