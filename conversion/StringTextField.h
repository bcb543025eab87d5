#pragma once

#include "conversion/TextField.h"

#include <optional>
#include <string>

namespace viralon {

// A text field held in memory, for running a pass without a window.
class StringTextField : public TextField
{
public:
    explicit StringTextField(std::string text = {}) : text_(std::move(text)) {}

    std::string text() const override { return text_; }
    void setText(std::string_view text) override { text_.assign(text); }
    void clear() override { text_.clear(); }
    void setFontColour(Colour colour) override { fontColour_ = colour; }

    std::optional<Colour> fontColour() const { return fontColour_; }

private:
    std::string text_;
    std::optional<Colour> fontColour_;
};

} // namespace viralon
