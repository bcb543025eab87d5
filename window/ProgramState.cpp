#include "window/ProgramState.h"

QString SavedText;

void releaseProgramState()
{
    SavedText = QString();
}
