#pragma once

#include <string>
#include <vector>

namespace viralon::cli {

// The whole program: converts as the arguments say and returns the exit status (0, 1 or 2).
int run(const std::vector<std::string>& arguments);

} // namespace viralon::cli
