#pragma once

#include "desktop/SelectionAction.h"

#include <string>

// An action whose focused application is this program itself: its own field is converted
// directly, since keys sent to ourselves and a paste from our own clipboard would wait on
// each other. Returns false when none of our fields has the focus.
bool convertInOwnField(SelectionAction action, const std::string& scheme);
