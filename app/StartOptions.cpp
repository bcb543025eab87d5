#include "app/StartOptions.h"

#include "conversion/schemes/Schemes.h"
#include "desktop/SelectionAction.h"

namespace {

std::string checkedScheme(const std::string& scheme, const std::string& action)
{
    const viralon::Scheme* found = viralon::findScheme(scheme);
    if (found == nullptr)
        return "unknown scheme '" + scheme + "' (see 'viralon-convert --list-schemes')";
    if (action == "to-cyrillic" && found->toCyrillic() == nullptr)
        return "the scheme '" + scheme + "' does not convert back to Cyrillic";
    if (action != "to-latin" && action != "to-cyrillic")
        return "the action '" + action + "' takes no scheme";
    return {};
}

} // namespace

StartOptions parseStartOptions(const std::vector<std::string>& arguments)
{
    StartOptions options;
    bool schemeGiven = false;
    int modes = 0; // --background, --convert-selection: one of them
    for (std::size_t i = 0; i < arguments.size() && options.error.empty(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--background") {
            options.mode = StartOptions::Mode::Background;
            ++modes;
        } else if (argument == "--convert-selection" && hasValue) {
            options.mode = StartOptions::Mode::ConvertSelection;
            options.action = arguments[++i];
            ++modes;
        } else if (argument == "--scheme" && hasValue) {
            options.scheme = arguments[++i];
            schemeGiven = true;
        } else if (argument == "--keep-clipboard" && hasValue) {
            options.mode = StartOptions::Mode::KeepClipboard;
            options.file = arguments[++i];
        } else if (argument == "--help" || argument == "-h") {
            options.mode = StartOptions::Mode::Help;
        } else if (argument == "--version") {
            options.mode = StartOptions::Mode::Version;
        } else if (argument == "--convert-selection" || argument == "--scheme" ||
                   argument == "--keep-clipboard") {
            options.error = "option '" + argument + "' needs a value";
        } else {
            options.error = "unknown option '" + argument + "'";
        }
    }
    if (!options.error.empty())
        return options;
    if (modes > 1)
        options.error = "--background and --convert-selection go one at a time";
    else if (options.mode == StartOptions::Mode::ConvertSelection && !actionNamed(options.action))
        options.error = "unknown action '" + options.action +
                        "' (use fix-layout, swap-layout, to-latin or to-cyrillic)";
    else if (schemeGiven && options.mode != StartOptions::Mode::ConvertSelection)
        options.error = "--scheme goes with --convert-selection";
    else if (schemeGiven)
        options.error = checkedScheme(options.scheme, options.action);
    return options;
}

std::string startUsage()
{
    return "Usage: viralon [--background]\n"
           "       viralon --convert-selection ACTION [--scheme NAME]\n"
           "\n"
           "Shows the window; with a Viralon already running on this display, shows its "
           "window.\n"
           "\n"
           "  --background         run without showing the window: system-wide shortcuts and\n"
           "                       the tray icon only\n"
           "  --convert-selection ACTION\n"
           "                       convert the selected text of the focused application in\n"
           "                       place and exit; ACTION is fix-layout, swap-layout, to-latin\n"
           "                       or to-cyrillic\n"
           "  --scheme NAME        the transliteration scheme for to-latin and to-cyrillic\n"
           "                       (see 'viralon-convert --list-schemes')\n"
           "  --help               show this help and exit\n"
           "  --version            show the version and exit\n";
}
