#pragma once

#include "conversion/TextField.h"

class QLineEdit;

// The conversion pass's view of a line edit: its text as UTF-8 and its font colour.
class LineEditField : public viralon::TextField
{
public:
    explicit LineEditField(QLineEdit& edit) : edit_(edit) {}

    std::string text() const override;
    void setText(std::string_view text) override;
    void clear() override;
    void setFontColour(viralon::Colour colour) override;

private:
    QLineEdit& edit_;
};
