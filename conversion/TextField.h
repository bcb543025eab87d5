#pragma once

#include "conversion/Colour.h"

#include <string>
#include <string_view>

namespace viralon {

// The four operations a conversion pass needs from a text field. The window's line edit
// provides them; tests and the command-line filter use plain string-backed fields.
class TextField
{
public:
    virtual ~TextField() = default;

    virtual std::string text() const = 0;
    virtual void setText(std::string_view text) = 0;
    virtual void clear() = 0;
    virtual void setFontColour(Colour colour) = 0;
};

} // namespace viralon
