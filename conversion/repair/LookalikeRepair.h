#pragma once

#include "conversion/repair/WordRepair.h"

#include <memory>
#include <string>
#include <string_view>

namespace viralon::repair {

// Inside words mostly of one script (Cyrillic or Latin), replaces the letters of the other
// script that look the same ("Aнaпa" with Latin A and a becomes "Анапа"); where either script
// could be meant ("Hе", "a" alone), the words around say which. Words of one script, and mixed
// words it cannot judge, pass unchanged, byte for byte.
std::unique_ptr<WordRepair> makeLookalikeRepair();

std::string fixLookalikes(std::string_view text);

} // namespace viralon::repair
