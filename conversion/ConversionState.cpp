#include "conversion/ConversionState.h"

namespace viralon {

void ConversionState::release()
{
    CurrentChar = {};
    Piece = {};
    std::string().swap(SourceText);
}

} // namespace viralon
