#include "Application.h"
#include "DisplayCheck.h"
#include "MainWindow.h"
#include "ProgramState.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (const std::string missing = missingDisplay(); !missing.empty()) {
        std::fprintf(stderr, "viralon: %s\n", missing.c_str());
        return 1;
    }
    Application application(argc, argv);
    // The title of the program, shown as the caption of its error boxes. Set as the name, not
    // the display name, which Qt would add to every window's caption on X11.
    Application::setApplicationName(QStringLiteral("ВИРАЛОН"));
    int status = 0;
    {
        TForm1 window;
        Form1 = &window;
        window.show();
        status = Application::exec();
        Form1 = nullptr;
    }
    releaseProgramState();
    return status;
}
