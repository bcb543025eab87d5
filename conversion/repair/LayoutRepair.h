#pragma once

#include "conversion/repair/WordRepair.h"

#include <memory>
#include <string>
#include <string_view>

namespace viralon::repair {

// Swaps only the words typed on the wrong keyboard layout (Russian ЙЦУКЕН against US QWERTY),
// judged word by word against models of Russian and English, with the words around as context.
// Words that read right, numbers, addresses, paths, identifiers and whatever is no word pass
// unchanged, byte for byte.
std::unique_ptr<WordRepair> makeLayoutRepair();

std::string fixLayout(std::string_view text);

} // namespace viralon::repair
