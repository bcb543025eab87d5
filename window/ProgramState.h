#pragma once

#include "conversion/ConversionState.h"

#include <QString>

// What the commands share for the whole run: the state of the conversion pass, and the field's
// text as it was when the window was created (the restore command brings it back).
extern viralon::ConversionState gConversionState;
extern QString SavedText;

// At exit: empties both and gives their memory back.
void releaseProgramState();
