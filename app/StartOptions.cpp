/*
 * Turns the command line into a StartOptions and builds the help text. Parsing goes in two steps:
 * a loop reads the arguments one by one and stops at the first error, then checks on the
 * combination run only if the loop found none. Problems are returned as text in the error field,
 * not thrown. Both the help and the message for an unknown action take their action names from
 * actionList.
 */
#include "app/StartOptions.h"

#include "desktop/SelectionAction.h"

#include <algorithm>

namespace {

// The words of `text` in lines of at most `width` characters, each after `indent`.
std::string wrapped(const std::string& text, std::size_t indent, std::size_t width)
{
    // Finished lines gather here, while `line` is the one still being filled. The width leaves the
    // indent out, and a word longer than the width gets a line of its own, uncut.
    std::string lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        // The last word has no space after it: find gives npos, which min turns into the end of
        // the text.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string word = text.substr(start, end - start);
        // The 1 is the space before the word. Without the test for an empty line, an overlong
        // first word would put out a blank line.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return lines + std::string(indent, ' ') + line + "\n";
}

} // namespace

StartOptions parseStartOptions(const std::vector<std::string>& arguments)
{
    StartOptions options;
    // Kept apart from options.scheme, so that a scheme given as an empty string still counts as
    // given.
    bool schemeGiven = false;
    int modes = 0; // --background, --convert-selection: one of them
    for (std::size_t i = 0; i < arguments.size() && options.error.empty(); ++i) {
        const std::string& argument = arguments[i];
        // An option with a value takes the next argument whatever it looks like; as the last
        // argument it falls through to the "needs a value" branch.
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
    // The order of these tests matters: the last one dereferences actionNamed, which is sound only
    // because an unknown action and a mode other than ConvertSelection were caught above it.
    if (modes > 1)
        options.error = "--background and --convert-selection go one at a time";
    else if (options.mode == StartOptions::Mode::ConvertSelection && !actionNamed(options.action))
        options.error =
            "unknown action '" + options.action + "' (use " + actionList().toStdString() + ")";
    else if (schemeGiven && options.mode != StartOptions::Mode::ConvertSelection)
        options.error = "--scheme goes with --convert-selection";
    else if (schemeGiven)
        options.error = namedSchemeRefusal(*actionNamed(options.action), options.scheme);
    return options;
}

std::string startUsage()
{
    // The options' descriptions stand in a column of their own, 59 characters wide.
    constexpr std::size_t kColumn = 23;
    constexpr std::size_t kWidth = 59;
    // Wrapped at run time because its length depends on the list of actions.
    const std::string convertSelection =
        "convert the selected text of the focused application in place and exit; ACTION is " +
        actionList().toStdString();
    return "Usage: viralon [--background]\n"
           "       viralon --convert-selection ACTION [--scheme NAME]\n"
           "\n"
           "Shows the window; with a Viralon already running on this display, shows its "
           "window.\n"
           "\n"
           "  --background         run without showing the window: system-wide shortcuts and\n"
           "                       the tray icon only\n"
           "  --convert-selection ACTION\n" +
           wrapped(convertSelection, kColumn, kWidth) +
           "  --scheme NAME        the transliteration scheme for to-latin and to-cyrillic\n"
           "                       (see 'viralon-convert --list-schemes')\n"
           "  --help               show this help and exit\n"
           "  --version            show the version and exit\n";
}
