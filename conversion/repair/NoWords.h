#pragma once

#include "conversion/repair/WordRepair.h"

#include <string_view>

// What the layout repair leaves as it is, whatever its letters: addresses, paths, numbers, code
// and faces.
namespace viralon::repair {

// A piece that is no word to judge: an address, a path, code, a number, a face.
bool isNoWord(std::string_view piece);

// A piece that is code or a formula ("==", "f(x,", "..."), beside which a letter or two is a
// name in that code.
bool isCodeLike(const Piece& piece);

} // namespace viralon::repair
