#include "Arguments.h"

#include "RuleSets.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace viralon::cli {

namespace {

struct Mode
{
    const char* name;
    const RuleSet& (*rules)();
};

constexpr Mode kModes[] = {
    {"to-latin", CyrillicToLatin},
    {"to-cyrillic", LatinToCyrillic},
    {"swap-layout", LayoutSwap},
};

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

Encoding encodingNamed(const std::string& name)
{
    const std::string key = lowerCase(name);
    if (key == "utf-8" || key == "utf8")
        return Encoding::Utf8;
    if (key == "cp1251" || key == "windows-1251")
        return Encoding::Cp1251;
    throw UsageError("unknown encoding '" + name + "' (use utf-8 or cp1251)");
}

const RuleSet& modeNamed(const std::string& name)
{
    for (const Mode& mode : kModes) {
        if (name == mode.name)
            return mode.rules();
    }
    throw UsageError("unknown mode '" + name + "' (use to-latin, to-cyrillic or swap-layout)");
}

class Parser
{
public:
    explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    Arguments parse()
    {
        std::vector<std::string> operands;
        bool optionsEnded = false;
        for (index_ = 0; index_ < arguments_.size(); ++index_) {
            const std::string& argument = arguments_[index_];
            if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-')
                operands.push_back(argument);
            else if (argument == "--")
                optionsEnded = true;
            else if (argument.starts_with("--"))
                longOption(argument.substr(2));
            else
                shortOptions(argument.substr(1));
        }
        if (result_.action != Arguments::Action::Convert)
            return result_;
        if (operands.empty())
            throw UsageError("missing mode (to-latin, to-cyrillic or swap-layout)");
        result_.mode = operands.front();
        result_.rules = &modeNamed(result_.mode);
        result_.files.assign(operands.begin() + 1, operands.end());
        return result_;
    }

private:
    void longOption(const std::string& option)
    {
        const auto equals = option.find('=');
        const std::string name = option.substr(0, equals);
        const std::optional<std::string> inlineValue =
            equals == std::string::npos ? std::nullopt
                                        : std::optional<std::string>(option.substr(equals + 1));
        if (name == "encoding") {
            result_.encoding = encodingNamed(inlineValue ? *inlineValue : nextValue("--encoding"));
            return;
        }
        if (inlineValue && (name == "help" || name == "version" || name == "verbose"))
            throw UsageError("option '--" + name + "' doesn't allow an argument");
        if (name == "verbose")
            result_.verbose = true;
        else if (name == "help")
            result_.action = Arguments::Action::ShowHelp;
        else if (name == "version")
            showVersion();
        else
            throw UsageError("unrecognized option '--" + option + "'");
    }

    void shortOptions(const std::string& letters)
    {
        for (std::size_t i = 0; i < letters.size(); ++i) {
            switch (letters[i]) {
            case 'h':
                result_.action = Arguments::Action::ShowHelp;
                break;
            case 'v':
                result_.verbose = true;
                break;
            case 'e': {
                const std::string rest = letters.substr(i + 1);
                result_.encoding = encodingNamed(rest.empty() ? nextValue("-e") : rest);
                return;
            }
            default:
                throw UsageError(std::string("invalid option -- '") + letters[i] + "'");
            }
        }
    }

    void showVersion()
    {
        if (result_.action != Arguments::Action::ShowHelp)
            result_.action = Arguments::Action::ShowVersion;
    }

    std::string nextValue(const std::string& option)
    {
        if (index_ + 1 >= arguments_.size())
            throw UsageError("option '" + option + "' requires an argument");
        return arguments_[++index_];
    }

    const std::vector<std::string>& arguments_;
    std::size_t index_ = 0;
    Arguments result_;
};

} // namespace

Arguments parseArguments(const std::vector<std::string>& arguments)
{
    return Parser(arguments).parse();
}

std::string usageText()
{
    return R"(Usage: viralon-convert MODE [-e ENC | --encoding=ENC] [FILE...]
Convert Russian text, streaming from the files (or standard input) to standard output.

Modes:
  to-latin      Cyrillic to Latin letters            ("Привет" -> "Privet")
  to-cyrillic   Latin letters back to Cyrillic       ("Privet" -> "Привет")
  swap-layout   text typed on the wrong keyboard layout: QWERTY keys and the
                Russian letters on the same keys, both ways ("Ghbdtn" -> "Привет")

Options:
  -e, --encoding=ENC   utf-8 (the default) or cp1251, for input and output alike
  -v, --verbose        say on standard error which fast kernels the conversion
                       runs with on this processor, and why others do not serve it
  -h, --help           show this help and exit
      --version        show the version and exit

With no FILE, or when FILE is -, read standard input. Several files are converted
one after another into one output, each on its own. Bytes that are not valid UTF-8
and characters that no rule names pass through unchanged.

Exit status: 0 if all went well, 1 if a file could not be read or the output could
not be written, 2 if the command line was wrong.
)";
}

std::string versionText()
{
    return "viralon-convert " VIRALON_VERSION "\n";
}

} // namespace viralon::cli
