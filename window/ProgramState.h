#pragma once

#include <QString>

// The field's text as it was when the window was created: the restore command brings it back.
extern QString SavedText;

// At exit: empties it and gives its memory back.
void releaseProgramState();
