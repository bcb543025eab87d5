#include "cli/Arguments.h"

#include "app/Version.h"
#include "conversion/rules/RuleSets.h"
#include "conversion/schemes/SchemeFile.h"
#include "conversion/schemes/Schemes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace viralon::cli {

namespace {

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

bool takesScheme(const modes::Mode& mode)
{
    return mode.scheme != modes::SchemeSide::None;
}

bool isRepair(const modes::Mode& mode)
{
    return mode.repair != nullptr;
}

std::string everyMode()
{
    return modes::listed(modes::namesOf(), " or ");
}

const modes::Mode& modeNamed(const std::string& name)
{
    if (const modes::Mode* mode = modes::modeNamed(name))
        return *mode;
    throw UsageError("unknown mode '" + name + "' (use " + everyMode() + ")");
}

UsageError takesNoScheme(const modes::Mode& mode)
{
    return UsageError("mode '" + std::string(mode.name) + "' takes no scheme (schemes are for " +
                      modes::listed(modes::namesOf(takesScheme), " and ") + ")");
}

// The rules of a scheme for a mode: to-latin, or to-cyrillic where the scheme converts back.
const RuleSet& schemeRules(const Scheme& scheme, const modes::Mode& mode)
{
    if (!takesScheme(mode))
        throw takesNoScheme(mode);
    if (const RuleSet* rules = modes::schemeRules(mode, scheme))
        return *rules;
    throw UsageError("the scheme '" + scheme.name() +
                     "' does not convert back to Cyrillic; the schemes that do: " +
                     modes::listed(reversibleSchemes(), ", "));
}

// A user's scheme file converts to Latin; only the built-in schemes whose standard says how
// convert back.
void requireToLatin(const modes::Mode& mode)
{
    if (mode.scheme == modes::SchemeSide::ToLatin)
        return;
    if (mode.scheme == modes::SchemeSide::ToCyrillic)
        throw UsageError("a scheme file converts to Latin only; the schemes that convert back: " +
                         modes::listed(reversibleSchemes(), ", "));
    throw takesNoScheme(mode);
}

const Scheme& schemeNamed(const std::string& name)
{
    if (const Scheme* scheme = findScheme(name))
        return *scheme;
    throw UsageError("unknown scheme '" + name + "' (see 'viralon-convert --list-schemes')");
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
            throw UsageError("missing mode (" + everyMode() + ")");
        const std::string& name = operands.front();
        result_.files.assign(operands.begin() + 1, operands.end());
        if (const modes::Mode* repair = modes::modeNamed(name); repair && isRepair(*repair)) {
            if (!result_.scheme.empty() || !result_.schemeFile.empty())
                throw takesNoScheme(*repair);
            result_.mode = repair;
            return result_;
        }
        if (result_.explain)
            throw UsageError("--explain is for " +
                             modes::listed(modes::namesOf(isRepair), " and "));
        if (!result_.scheme.empty() && !result_.schemeFile.empty())
            throw UsageError("--scheme and --scheme-file name two schemes; give one");
        if (!result_.scheme.empty()) {
            const Scheme& scheme = schemeNamed(result_.scheme);
            result_.mode = &modeNamed(name);
            result_.rules = &schemeRules(scheme, *result_.mode);
        } else if (!result_.schemeFile.empty()) {
            result_.mode = &modeNamed(name);
            requireToLatin(*result_.mode);
            requireTextBesideScheme();
        } else {
            result_.mode = &modeNamed(name);
            result_.rules = &result_.mode->rules();
        }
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
        if (name == "scheme") {
            result_.scheme = nonEmpty(inlineValue ? *inlineValue : nextValue("--scheme"), name);
            return;
        }
        if (name == "scheme-file") {
            result_.schemeFile =
                nonEmpty(inlineValue ? *inlineValue : nextValue("--scheme-file"), name);
            return;
        }
        if (inlineValue && (name == "help" || name == "version" || name == "verbose" ||
                            name == "list-schemes" || name == "explain"))
            throw UsageError("option '--" + name + "' doesn't allow an argument");
        if (name == "verbose")
            result_.verbose = true;
        else if (name == "explain")
            result_.explain = true;
        else if (name == "help")
            result_.action = Arguments::Action::ShowHelp;
        else if (name == "version")
            showVersion();
        else if (name == "list-schemes")
            listSchemes();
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
            case 's': {
                const std::string rest = letters.substr(i + 1);
                result_.scheme = nonEmpty(rest.empty() ? nextValue("-s") : rest, "scheme");
                return;
            }
            default:
                throw UsageError(std::string("invalid option -- '") + letters[i] + "'");
            }
        }
    }

    // A scheme read from standard input leaves the text to the files named.
    void requireTextBesideScheme() const
    {
        if (result_.schemeFile != kSchemeFromStandardInput)
            return;
        if (result_.files.empty())
            throw UsageError("--scheme-file=- reads the scheme from standard input: name the "
                             "files to convert");
        if (std::find(result_.files.begin(), result_.files.end(), "-") != result_.files.end())
            throw UsageError("--scheme-file=- reads the scheme from standard input, which "
                             "cannot also be a file to convert");
    }

    // --help wins over --version and --list-schemes, --version over --list-schemes.
    void showVersion()
    {
        if (result_.action != Arguments::Action::ShowHelp)
            result_.action = Arguments::Action::ShowVersion;
    }

    void listSchemes()
    {
        if (result_.action == Arguments::Action::Convert)
            result_.action = Arguments::Action::ListSchemes;
    }

    static std::string nonEmpty(std::string value, const std::string& option)
    {
        if (value.empty())
            throw UsageError("option '--" + option + "' requires a non-empty argument");
        return value;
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

namespace {

// The name a scheme file goes by in messages.
std::string schemeOrigin(const std::string& name)
{
    return name == kSchemeFromStandardInput ? "standard input" : name;
}

// The text of a scheme file, read up to one byte past the largest allowed size; any kind of
// file that can be read will do (a pipe from a shell's process substitution too), and "-"
// is standard input.
std::string schemeFileText(const std::string& name)
{
    const std::string origin = schemeOrigin(name);
    const auto failure = [&origin](int error) {
        return SchemeError(origin + ": " + std::strerror(error));
    };
    const bool standardInput = name == kSchemeFromStandardInput;
    const int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw failure(errno);
    const auto closeFile = [&] {
        if (!standardInput)
            ::close(fd);
    };
    struct stat status
    {
    };
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        closeFile();
        throw failure(EISDIR);
    }
    std::string text;
    char buffer[64 * 1024];
    while (text.size() <= kLargestSchemeFile) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            closeFile();
            throw failure(error);
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    closeFile();
    if (text.size() > kLargestSchemeFile)
        throw SchemeError(origin + ": larger than " + std::to_string(kLargestSchemeFile >> 20) +
                          " MB, too large for a scheme file");
    return text;
}

} // namespace

void useSchemeFile(Arguments& arguments)
{
    const std::string& name = arguments.schemeFile;
    arguments.userScheme =
        std::make_shared<const Scheme>(readScheme(schemeFileText(name), schemeOrigin(name)));
    arguments.rules = &schemeRules(*arguments.userScheme, *arguments.mode);
}

namespace {

// A mode's lines in the usage: its name, and its description in a column of its own (below
// the name where the name is too long for the column).
std::string modeUsage(const modes::Mode& mode)
{
    constexpr std::size_t kColumn = 16;
    const std::string indent(kColumn, ' ');
    std::string text = "  " + std::string(mode.name);
    text += text.size() + 2 <= kColumn ? std::string(kColumn - text.size(), ' ') : "\n" + indent;
    for (const char c : mode.usage)
        text += c == '\n' ? "\n" + indent : std::string(1, c);
    return text + "\n";
}

} // namespace

std::string usageText()
{
    std::string text = R"(Usage: viralon-convert MODE [-e ENC | --encoding=ENC] [FILE...]
Convert Russian text, streaming from the files (or standard input) to standard output.

Modes:
)";
    for (const modes::Mode& mode : modes::kModes)
        text += modeUsage(mode);
    return text + R"(
Options:
  -s, --scheme=NAME    transliterate by a standard's table (see --list-schemes):
                       to-latin takes every scheme, to-cyrillic gost_779 and
                       gost_779_alt, the standards that have one letter per letter
      --scheme-file=FILE
                       transliterate to Latin by a scheme file of your own, in the
                       JSON format of the iuliia project's schema files
      --list-schemes   list the schemes, a name and the standard's title a line
      --explain        fix-layout, fix-lookalikes: instead of the text, a line per
                       changed word: its byte offset, the word, what it became and
                       the scores that decided it, separated by tabs
  -e, --encoding=ENC   utf-8 (the default) or cp1251, for input and output alike
  -v, --verbose        say on standard error which fast kernels the conversion
                       runs with on this processor, and why others do not serve it
  -h, --help           show this help and exit
      --version        show the version and exit

With no FILE, or when FILE is -, read standard input. Several files are converted
one after another into one output, each on its own. Bytes that are not valid UTF-8
and characters that no rule names pass through unchanged.

Exit status: 0 if all went well, 1 if a file could not be read or the output could
not be written, 2 if the command line was wrong or a scheme file could not be used.
)";
}

std::string versionText()
{
    return std::string("viralon-convert ") + kViralonVersion + "\n";
}

} // namespace viralon::cli
