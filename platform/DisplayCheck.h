#pragma once

#include <string>

// Whether a window can be shown at all. Without a display Qt would abort the process with a
// message of several lines; this says in one what is missing. Empty when all is well.
std::string missingDisplay();
