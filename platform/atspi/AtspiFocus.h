#pragma once

#include "platform/AccessibleFocus.h"

// The accessibility bus (AT-SPI) asked over D-Bus: the program is found among the bus's
// applications by its process, and the object with the focus in its active window by its
// state. The whole question is bounded in time, so a bus that hangs costs one short wait.
class AtspiFocus : public AccessibleFocus
{
public:
    std::optional<bool> editable(std::optional<std::int64_t> processId) override;
};
