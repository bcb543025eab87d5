#pragma once

#include <string>
#include <vector>

// What the command line asks of the program.
struct StartOptions
{
    enum class Mode
    {
        Window,           // show the window (the running instance's, if there is one)
        Background,       // --background: shortcuts and tray, no window
        ConvertSelection, // --convert-selection ACTION [--scheme NAME]
        KeepClipboard,    // --keep-clipboard FILE: serve a clipboard handed over (internal)
        Help,
        Version,
    };

    Mode mode = Mode::Window;
    std::string action;
    std::string scheme; // empty: the one in the settings
    std::string file;
    std::string error; // what is wrong with the command line; empty when it is sound
};

StartOptions parseStartOptions(const std::vector<std::string>& arguments);
std::string startUsage();
