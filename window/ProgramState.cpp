#include "window/ProgramState.h"

viralon::ConversionState gConversionState;
QString SavedText;

void releaseProgramState()
{
    gConversionState.release();
    SavedText = QString();
}
