#pragma once

#include "RuleSet.h"

#include <stdexcept>
#include <string>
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
    };

    Action action = Action::Convert;
    std::string mode;
    const RuleSet* rules = nullptr;
    Encoding encoding = Encoding::Utf8;
    std::vector<std::string> files; // empty: standard input; "-" also stands for it
    bool verbose = false;           // say on standard error how the conversion runs
};

// A command line that cannot be carried out; the message says what is wrong.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads the command line (without the program name) the way GNU tools do: options may come
// before or after the mode and the files, and "--" ends them.
Arguments parseArguments(const std::vector<std::string>& arguments);

std::string usageText();
std::string versionText();

} // namespace viralon::cli
