#pragma once

#include "conversion/rules/RuleSet.h"
#include "conversion/schemes/Scheme.h"
#include "modes/Modes.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace viralon::cli {

enum class Encoding
{
    Utf8,
    Cp1251,
};

struct Arguments
{
    enum class Action
    {
        Convert,
        ShowHelp,
        ShowVersion,
        ListSchemes,
    };

    Action action = Action::Convert;
    const modes::Mode* mode = nullptr; // set by parseArguments for Action::Convert
    bool explain = false;              // --explain: a line per changed word instead of the text
    const RuleSet* rules = nullptr; // set by parseArguments, or by useSchemeFile; none for repairs
    std::string scheme;             // --scheme: a built-in scheme's name, empty for the default
    std::string schemeFile;         // --scheme-file: a user's scheme, read by useSchemeFile
    Encoding encoding = Encoding::Utf8;
    std::vector<std::string> files;           // empty: standard input; "-" also stands for it
    bool verbose = false;                     // say on standard error how the conversion runs
    std::shared_ptr<const Scheme> userScheme; // the scheme read from schemeFile
};

// The --scheme-file that stands for standard input.
inline constexpr std::string_view kSchemeFromStandardInput = "-";

// A command line that cannot be carried out; the message says what is wrong.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads the command line (without the program name) the way GNU tools do: options may come
// before or after the mode and the files, and "--" ends them.
Arguments parseArguments(const std::vector<std::string>& arguments);

// Reads the --scheme-file and takes its rules for the mode; the scheme is kept in `arguments`.
// Throws UsageError for a mode the scheme cannot serve, SchemeError for a file that cannot be
// used (its message names the file and what is wrong with it).
void useSchemeFile(Arguments& arguments);

std::string usageText();
std::string versionText();

} // namespace viralon::cli
