// viralon-convert as a process: arguments, real files and pipes, exit codes and messages.

#include "app/Version.h"
#include "conversion/ConversionPass.h"
#include "conversion/Cp1251.h"
#include "conversion/schemes/Schemes.h"
#include "tests/support/CodePoints.h"
#include "tests/support/Process.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace viralon;
using viralon::testing::ProcessOptions;
using viralon::testing::ProcessResult;
using viralon::testing::runProcess;

namespace {

const std::string kProgram = VIRALON_CONVERT_PATH;

// A scratch folder with a few files, made anew for each test.
class ConvertProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir_ / "folder");
        write("privet.txt", "Privet, mir!\n");
        write("s.txt", "S");
        write("h.txt", "H");
        write("russian.txt", "Щука\n");
        write("mine.json", R"({"name": "mine", "mapping": {"ж": "zh"}})");
        write("broken.json", "{\"mapping\":\n  {\"ж\" \"zh\"}}");
        write("twice.json", "{\"mapping\": {\"ж\": \"zh\"},\n\"mapping\": {\"ж\": \"z\"}}");
    }
    void write(const std::string& name, const std::string& contents)
    {
        folder_.write(name, contents);
    }

    // Arguments with {dir} standing for the scratch folder.
    std::vector<std::string> command(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> argv = {kProgram};
        for (std::string argument : arguments) {
            const auto at = argument.find("{dir}");
            if (at != std::string::npos)
                argument.replace(at, 5, dir_.string());
            argv.push_back(argument);
        }
        return argv;
    }

    ScratchFolder folder_{"viralon-cli"};
    const std::filesystem::path& dir_ = folder_.path();
};

struct Case
{
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    std::string output;
    const char* errorPattern; // regular expression the whole of standard error matches
    int exitCode;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class ConvertProgramTable : public ConvertProgram, public ::testing::WithParamInterface<Case>
{
};

TEST_P(ConvertProgramTable, behavesAsAFilter)
{
    const Case& c = GetParam();
    ProcessOptions options;
    options.input = c.input;
    const ProcessResult result = runProcess(command(c.arguments), options);
    EXPECT_EQ(result.exitCode, c.exitCode) << "stderr: " << result.err;
    EXPECT_TEXT_EQ(c.output, result.out);
    EXPECT_TRUE(std::regex_match(result.err, std::regex(c.errorPattern)))
        << "stderr was: " << result.err;
}

const char* const kNoError = "";
const char* const kSeeHelp = "viralon-convert: [^\n]+\nTry 'viralon-convert --help' for more "
                             "information\\.\n";

const Case kCases[] = {
    {"toLatin", {"to-latin"}, "Привет, мир!\n", "Privet, mir!\n", kNoError, 0},
    {"toCyrillic",
     {"to-cyrillic"},
     "Privet, mir! schast`e\n",
     "Привет, мир! щастье\n",
     kNoError,
     0},
    {"swapLayout", {"swap-layout"}, "Ghbdtn, vbh!\n", "ПриветБ мир!\n", kNoError, 0},
    {"emptyInput", {"to-latin"}, "", "", kNoError, 0},
    {"malformedBytesPass",
     {"to-cyrillic"},
     "a\xFF\xC0\x80s\xE2\x82h\xED\xA0\x80",
     "а\xFF\xC0\x80с\xE2\x82х\xED\xA0\x80",
     kNoError,
     0},
    {"unnamedCharactersPass", {"to-latin"}, "😀 і — \x01\x7F", "😀 і — \x01\x7F", kNoError, 0},
    {"dashIsStandardInput",
     {"to-cyrillic", "{dir}/s.txt", "-", "{dir}/h.txt"},
     "ya",
     "СяХ",
     kNoError,
     0},
    {"filesOneAfterAnother",
     {"to-latin", "{dir}/russian.txt", "{dir}/russian.txt"},
     "",
     "SH`uka\nSH`uka\n",
     kNoError,
     0},
    {"noCombinationAcrossFiles",
     {"to-cyrillic", "{dir}/s.txt", "{dir}/h.txt"},
     "",
     "СХ",
     kNoError,
     0},
    {"doubleDashEndsOptions",
     {"to-cyrillic", "--", "{dir}/privet.txt"},
     "",
     "Привет, мир!\n",
     kNoError,
     0},
    {"optionAfterMode",
     {"to-latin", "-e", "cp1251"},
     "\xCF\xF0\xE8\xE2\xE5\xF2\x98",
     "Privet\x98",
     kNoError,
     0},
    {"longEncodingOption",
     {"--encoding=cp1251", "to-cyrillic"},
     "Privet\x98",
     "\xCF\xF0\xE8\xE2\xE5\xF2\x98",
     kNoError,
     0},
    {"longEncodingSeparate",
     {"--encoding", "CP1251", "swap-layout"},
     "Ghbdtn",
     "\xCF\xF0\xE8\xE2\xE5\xF2",
     kNoError,
     0},
    {"attachedEncoding", {"-eutf-8", "to-latin"}, "Чай", "CHai", kNoError, 0},
    {"cp1251EveryByteIsACharacter",
     {"-e", "cp1251", "to-cyrillic"},
     "\x81\x98\xA0\xFF",
     "\x81\x98\xA0\xFF",
     kNoError,
     0},
    {"version",
     {"--version"},
     "",
     std::string("viralon-convert ") + kViralonVersion + "\n",
     kNoError,
     0},
    {"missingMode",
     {},
     "Привет",
     "",
     "viralon-convert: missing mode \\(to-latin, to-cyrillic, swap-layout, fix-layout or "
     "fix-lookalikes\\)\nTry 'viralon-convert --help' for more information\\.\n",
     2},
    {"unknownMode",
     {"to-klingon"},
     "Привет",
     "",
     "viralon-convert: unknown mode 'to-klingon' \\(use to-latin, to-cyrillic, swap-layout, "
     "fix-layout or fix-lookalikes\\)\nTry 'viralon-convert --help' for more information\\.\n",
     2},
    {"unknownLongOption", {"--fast", "to-latin"}, "Привет", "", kSeeHelp, 2},
    {"unknownShortOption", {"-x", "to-latin"}, "Привет", "", kSeeHelp, 2},
    {"unknownEncoding", {"-e", "koi8-r", "to-latin"}, "Привет", "", kSeeHelp, 2},
    {"encodingWithoutValue", {"to-latin", "-e"}, "Привет", "", kSeeHelp, 2},
    {"helpWithValue", {"--help=all"}, "", "", kSeeHelp, 2},
    {"missingFile",
     {"to-latin", "{dir}/none.txt", "{dir}/russian.txt"},
     "",
     "SH`uka\n",
     "viralon-convert: /[^\n]*/none\\.txt: No such file or directory\n",
     1},
    {"folderAsFile",
     {"to-latin", "{dir}/folder", "{dir}/russian.txt"},
     "",
     "SH`uka\n",
     "viralon-convert: /[^\n]*/folder: Is a directory\n",
     1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConvertProgramTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A usage error with its own message, then the pointer to --help.
#define USAGE(message)                                                                             \
    "viralon-convert: " message "\nTry 'viralon-convert --help' for more information\\.\n"

const Case kSchemeCases[] = {
    {"short",
     {"to-latin", "-s", "wikipedia"},
     "Щука ЮЛИЯ Тульский\n",
     "Shchuka YULIYA Tulsky\n",
     kNoError,
     0},
    {"long",
     {"--scheme=icao_doc_9303", "to-latin"},
     "Юлия Щукина\n",
     "Iuliia Shchukina\n",
     kNoError,
     0},
    {"longSeparate", {"to-latin", "--scheme", "gost_779"}, "Щука Ёж\n", "Ŝuka Ëž\n", kNoError, 0},
    {"attached", {"-sgost_779_alt", "to-latin"}, "Цирк улица\n", "Cirk ulicza\n", kNoError, 0},
    {"back",
     {"to-cyrillic", "-s", "gost_779"},
     "Ŝuka Ëž OBʺEKT\n",
     "Щука Ёж ОБЪЕКТ\n",
     kNoError,
     0},
    {"backSystemB",
     {"to-cyrillic", "-s", "gost_779_alt"},
     "Cirk ulicza SHHUKA\n",
     "Цирк улица ЩУКА\n",
     kNoError,
     0},
    {"defaultByName", {"to-latin", "-s", "viralon"}, "Щука\n", "SH`uka\n", kNoError, 0},
    {"inCp1251",
     {"-e", "cp1251", "to-latin", "-s", "wikipedia"},
     "\xD9\xF3\xEA\xE0",
     "Shchuka",
     kNoError,
     0},
    {"cp1251CannotHoldIt",
     {"-e", "cp1251", "to-latin", "-s", "gost_779"},
     "\xD9",
     "",
     USAGE("the conversion writes \"[^\"]+\", which Windows-1251 cannot hold; use -e utf-8"),
     2},
    {"unknown",
     {"to-latin", "-s", "nope"},
     "Щука",
     "",
     USAGE("unknown scheme 'nope' \\(see 'viralon-convert --list-schemes'\\)"),
     2},
    {"notReversible",
     {"to-cyrillic", "-s", "wikipedia"},
     "Shchuka",
     "",
     USAGE("the scheme 'wikipedia' does not convert back to Cyrillic; the schemes that do: "
           "viralon, gost_779, gost_779_alt"),
     2},
    {"notForTheLayout",
     {"swap-layout", "-s", "wikipedia"},
     "",
     "",
     USAGE("mode 'swap-layout' takes no scheme \\(schemes are for to-latin and to-cyrillic\\)"),
     2},
    {"emptyName",
     {"to-latin", "--scheme="},
     "",
     "",
     USAGE("option '--scheme' requires a non-empty argument"),
     2},
    {"withoutName", {"to-latin", "-s"}, "", "", USAGE("option '-s' requires an argument"), 2},
    {"file", {"to-latin", "--scheme-file={dir}/mine.json"}, "Жук\n", "Zhук\n", kNoError, 0},
    {"fileSeparate", {"to-latin", "--scheme-file", "{dir}/mine.json"}, "ЖУК", "ZHУК", kNoError, 0},
    {"fileMissing",
     {"to-latin", "--scheme-file={dir}/none.json"},
     "Жук",
     "",
     "viralon-convert: /[^\n]*/none\\.json: No such file or directory\n",
     2},
    {"fileMalformed",
     {"to-latin", "--scheme-file={dir}/broken.json"},
     "Жук",
     "",
     "viralon-convert: /[^\n]*/broken\\.json: malformed JSON: [^\n]*line 2[^\n]*\n",
     2},
    {"fileIsAFolder",
     {"to-latin", "--scheme-file={dir}/folder"},
     "Жук",
     "",
     "viralon-convert: /[^\n]*/folder: Is a directory\n",
     2},
    {"fileBack",
     {"to-cyrillic", "--scheme-file={dir}/mine.json"},
     "Zhuk",
     "",
     USAGE("a scheme file converts to Latin only; the schemes that convert back: viralon, "
           "gost_779, gost_779_alt"),
     2},
    // "-": the scheme comes from standard input, the text from the files named.
    {"fileFromStandardInput",
     {"to-latin", "--scheme-file=-", "{dir}/russian.txt"},
     R"({"mapping": {"щ": "shch", "у": "u", "к": "k", "а": "a"}})",
     "Shchuka\n",
     kNoError,
     0},
    {"fileFromStandardInputSeparate",
     {"to-latin", "--scheme-file", "-", "{dir}/russian.txt"},
     R"({"mapping": {"щ": "sc"}})",
     "Scука\n",
     kNoError,
     0},
    {"fileFromStandardInputWithoutText",
     {"to-latin", "--scheme-file=-"},
     R"({"mapping": {"ж": "zh"}})",
     "",
     USAGE("--scheme-file=- reads the scheme from standard input: name the files to convert"),
     2},
    {"fileFromStandardInputAndTextToo",
     {"to-latin", "--scheme-file=-", "{dir}/russian.txt", "-"},
     R"({"mapping": {"ж": "zh"}})",
     "",
     USAGE("--scheme-file=- reads the scheme from standard input, which cannot also be a file "
           "to convert"),
     2},
    {"fileFromStandardInputMalformed",
     {"to-latin", "--scheme-file=-", "{dir}/russian.txt"},
     "{\"mapping\":\n  {\"ж\" \"zh\"}}",
     "",
     "viralon-convert: standard input: malformed JSON: [^\n]*line 2[^\n]*\n",
     2},
    {"fileFromStandardInputRepeatedKey",
     {"to-latin", "--scheme-file=-", "{dir}/russian.txt"},
     "{\"mapping\": {\n  \"щ\": \"shch\",\n  \"Щ\": \"SC\"}}",
     "",
     "viralon-convert: standard input: line 3, column 3: \"mapping\": the key \"Щ\" \\(U\\+0429\\) "
     "is named twice, first as \"щ\" \\(U\\+0449\\) on line 2\n",
     2},
    {"fileRepeatedMapping",
     {"to-latin", "--scheme-file={dir}/twice.json"},
     "Жук",
     "",
     "viralon-convert: /[^\n]*/twice\\.json: line 2, column 1: the key \"mapping\" is named "
     "twice, first on line 1\n",
     2},
    {"twoSchemes",
     {"to-latin", "-s", "wikipedia", "--scheme-file={dir}/mine.json"},
     "",
     "",
     USAGE("--scheme and --scheme-file name two schemes; give one"),
     2},
};

INSTANTIATE_TEST_SUITE_P(Schemes, ConvertProgramTable, ::testing::ValuesIn(kSchemeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// fix-layout: only the wrong words; --explain: a line per changed word instead of the text.
const Case kLayoutRepairCases[] = {
    {"fixesOnlyTheWrongWords",
     {"fix-layout"},
     "Привет, rfr ltkf? Я в Москве\n",
     "Привет, как дела? Я в Москве\n",
     kNoError,
     0},
    {"bothLanguages", {"fix-layout"}, "ghbdtn, руддщ\n", "привет, hello\n", kNoError, 0},
    {"inCp1251",
     {"-e", "cp1251", "fix-layout"},
     "\xCF\xF0\xE8 rfr",
     "\xCF\xF0\xE8 \xEA\xE0\xEA",
     kNoError,
     0},
    {"noScheme",
     {"fix-layout", "-s", "wikipedia"},
     "x",
     "",
     "viralon-convert: mode 'fix-layout' takes no scheme[^]*",
     2},
    {"explainOnlyForRepairs",
     {"to-latin", "--explain"},
     "x",
     "",
     "viralon-convert: --explain is for fix-layout and fix-lookalikes\nTry 'viralon-convert "
     "--help' for more information.\n",
     2},
};

INSTANTIATE_TEST_SUITE_P(LayoutRepair, ConvertProgramTable, ::testing::ValuesIn(kLayoutRepairCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --explain: the offset, the word, what it became and the scores, a tab between, a line each.
TEST_F(ConvertProgram, explainGivesALinePerChangedWord)
{
    ProcessOptions options;
    options.input = "Привет, rfr ltkf? Я в Москве";
    const ProcessResult result = runProcess(command({"fix-layout", "--explain"}), options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::regex lines("14\trfr\tкак\tEnglish -[0-9.]+ as typed, Russian -[0-9.]+ swapped "
                           "\\(less [0-9.]+ to swap\\)\n"
                           "18\tltkf\\?\tдела\\?\tEnglish -[0-9.]+ as typed, Russian -[0-9.]+ "
                           "swapped \\(less [0-9.]+ to swap\\)\n");
    EXPECT_TRUE(std::regex_match(result.out, lines)) << result.out;
}

TEST_F(ConvertProgram, listSchemesGivesANameAndATitleALine)
{
    const ProcessResult result = runProcess(command({"--list-schemes"}));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    std::istringstream lines(result.out);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_GT(line.size(), tab + 10) << line;
        EXPECT_EQ(line.find('\t', tab + 1), std::string::npos) << line;
        names.push_back(line.substr(0, tab));
    }
    // The default, the Russian standards by name, then Ukraine's and Belarus's: a new Russian
    // standard's file takes its place by its name.
    ASSERT_GE(names.size(), 30u);
    EXPECT_EQ(names.front(), "viralon");
    EXPECT_EQ(std::vector(names.end() - 2, names.end()),
              (std::vector<std::string>{"ukrainian_2010", "belarusian_2007"}));
    const std::vector russian(names.begin() + 1, names.end() - 2);
    EXPECT_TRUE(std::is_sorted(russian.begin(), russian.end()));
    for (const char* name : {"ala_lc", "bgn_pcgn", "gost_52535", "gost_7034", "gost_779",
                             "icao_doc_9303", "mvd_310", "mvd_310_fr", "wikipedia", "yandex_money"})
        EXPECT_NE(std::find(russian.begin(), russian.end(), name), russian.end()) << name;
    // Each one converts.
    for (const std::string& name : names) {
        ProcessOptions options;
        options.input = "Щука";
        const ProcessResult converted = runProcess(command({"to-latin", "-s", name}), options);
        EXPECT_EQ(converted.exitCode, 0) << name << ": " << converted.err;
        EXPECT_FALSE(converted.out.empty()) << name;
    }
}

// A context rule or a word's capitals across a read boundary, or at the very end of the input,
// give what they give on the whole text.
TEST_F(ConvertProgram, aSchemeStreamsAsItConvertsTheWholeText)
{
    std::mt19937 random(23);
    std::string text;
    const std::vector<std::string> fragments = {"Тульский", "ТУЛЬСКИЙ", "ий", "Е", "е", "ъ",  "ь",
                                                "Я",        "Щ",        "Ю",  " ", ".", "\n", "у"};
    while (text.size() < 200'000)
        text += fragments[random() % fragments.size()];
    const RuleSet& rules = findScheme("wikipedia")->toLatin();
    ProcessOptions byByte;
    byByte.input = text.substr(0, 20'000);
    byByte.nextWriteSize = [] { return std::size_t{1}; };
    EXPECT_TEXT_EQ(convertText(byByte.input, rules),
                   runProcess(command({"to-latin", "-s", "wikipedia"}), byByte).out);
    ProcessOptions randomSizes;
    randomSizes.input = text;
    randomSizes.nextWriteSize = [&] { return std::size_t{1} + random() % 70'000; };
    EXPECT_TEXT_EQ(convertText(text, rules),
                   runProcess(command({"to-latin", "-s", "wikipedia"}), randomSizes).out);
}

TEST_F(ConvertProgram, helpDescribesTheInterface)
{
    const ProcessResult result = runProcess(command({"-h"}));
    EXPECT_EQ(result.exitCode, 0);
    for (const char* part :
         {"Usage: viralon-convert MODE [-e ENC | --encoding=ENC] [FILE...]", "to-latin",
          "to-cyrillic", "swap-layout", "--encoding", "cp1251", "--version"})
        EXPECT_NE(result.out.find(part), std::string::npos) << part;
}

// Each mode a line or a few, its description in a column of its own, below a name too long
// for the column.
TEST_F(ConvertProgram, helpListsTheModesInAColumn)
{
    const ProcessResult result = runProcess(command({"--help"}));
    EXPECT_EQ(result.exitCode, 0);
    const std::string modes =
        "\nModes:\n"
        "  to-latin      Cyrillic to Latin letters            (\"Привет\" -> \"Privet\")\n"
        "  to-cyrillic   Latin letters back to Cyrillic       (\"Privet\" -> \"Привет\")\n"
        "  swap-layout   text typed on the wrong keyboard layout: QWERTY keys and the\n"
        "                Russian letters on the same keys, both ways (\"Ghbdtn\" -> \"Привет\")\n"
        "  fix-layout    only the words typed on the wrong layout, judged word by word\n"
        "                with the words around (\"Привет, rfr ltkf?\" -> \"Привет, как дела?\")\n"
        "  fix-lookalikes\n"
        "                Latin letters that look Cyrillic in Cyrillic words, and the other\n"
        "                way round (\"Aнaпa\" with Latin A and a -> \"Анапа\")\n"
        "\nOptions:\n";
    EXPECT_NE(result.out.find(modes), std::string::npos) << result.out;
}

// --verbose names the kernels on standard error, in one line, and changes nothing in the output.
TEST_F(ConvertProgram, verboseNamesTheKernelsAndLeavesTheOutputAlone)
{
    for (const char* flag : {"-v", "--verbose"}) {
        ProcessOptions options;
        options.input = "Щука schi\n";
        const ProcessResult result = runProcess(command({flag, "to-cyrillic"}), options);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "Щука щи\n");
        EXPECT_TRUE(result.err.starts_with("viralon-convert: to-cyrillic: kernels ")) << result.err;
        EXPECT_NE(result.err.find("; Windows-1251: one pass over the bytes"), std::string::npos)
            << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

// Root reads files whatever their permissions: as root, the program runs as nobody, from a
// copy in the scratch folder, both open to all whatever the umask, so that nobody can reach
// it wherever the build lies.
TEST_F(ConvertProgram, unreadableFileIsReportedAndTheRestConverted)
{
    std::vector<std::string> argv = command({"to-latin", "{dir}/secret.txt", "{dir}/russian.txt"});
    ProcessOptions options;
    if (::geteuid() == 0) {
        using std::filesystem::perms;
        const std::filesystem::path copy = dir_ / "viralon-convert";
        std::filesystem::copy_file(argv[0], copy);
        std::filesystem::permissions(copy, perms::owner_all | perms::group_exec |
                                               perms::others_read | perms::others_exec);
        std::filesystem::permissions(dir_,
                                     perms::owner_all | perms::others_read | perms::others_exec);
        std::filesystem::permissions(dir_ / "russian.txt", perms::owner_read | perms::others_read);
        argv[0] = copy.string();
        options.runAsUser = 65534; // nobody
    }
    write("secret.txt", "x");
    std::filesystem::permissions(dir_ / "secret.txt", std::filesystem::perms::none);
    const ProcessResult result = runProcess(argv, options);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.out, "SH`uka\n");
    EXPECT_NE(result.err.find("secret.txt: Permission denied"), std::string::npos) << result.err;
}

TEST_F(ConvertProgram, aFullDiskIsAnError)
{
    ProcessOptions options;
    options.input = "Привет\n";
    options.outputFile = "/dev/full";
    const ProcessResult result = runProcess(command({"to-latin"}), options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "viralon-convert: write error: No space left on device\n");
}

// A reader that goes away (as `head` does) ends the program quietly and never with status 0,
// whether SIGPIPE is left to kill it or ignored.
TEST_F(ConvertProgram, aClosedPipeEndsQuietly)
{
    for (const bool ignoreSigpipe : {false, true}) {
        ProcessOptions options;
        options.input = std::string(4 << 20, 'a');
        options.closeOutput = true;
        options.ignoreSigpipe = ignoreSigpipe;
        const ProcessResult result = runProcess(command({"to-cyrillic"}), options);
        EXPECT_TRUE(result.signal == SIGPIPE || result.exitCode > 0)
            << "exit " << result.exitCode << ", SIGPIPE ignored: " << ignoreSigpipe;
        EXPECT_EQ(result.err, "");
    }
}

// Texts fed through a real pipe, a byte at a time and in writes of random sizes, come out as
// the library converts them whole, in every mode.
TEST_F(ConvertProgram, streamingGivesTheWholeTextResult)
{
    const std::pair<const char*, const RuleSet& (*)()> modes[] = {{"to-latin", CyrillicToLatin},
                                                                  {"to-cyrillic", LatinToCyrillic},
                                                                  {"swap-layout", LayoutSwap}};
    std::mt19937 random(17);
    std::string text;
    const std::vector<std::string> fragments = {"Щ", "S", "C",    "H",        "s",  "c",
                                                "h", "Y", "A",    "u",        "ts", "—",
                                                "😀", " ", "\xD0", "\xE2\x82", "`",  "ё"};
    while (text.size() < 300'000)
        text += fragments[random() % fragments.size()];
    for (const auto& [mode, rules] : modes) {
        const std::string expected = convertText(text, rules());
        ProcessOptions byByte;
        byByte.input = text.substr(0, 20'000);
        byByte.nextWriteSize = [] { return std::size_t{1}; };
        EXPECT_TEXT_EQ(convertText(byByte.input, rules()), runProcess(command({mode}), byByte).out)
            << mode << ", a byte at a time";
        ProcessOptions randomSizes;
        randomSizes.input = text;
        randomSizes.nextWriteSize = [&] { return std::size_t{1} + random() % 70'000; };
        EXPECT_TEXT_EQ(expected, runProcess(command({mode}), randomSizes).out)
            << mode << ", random writes";
    }
}

// A shell or a parent program may hand the filter non-blocking descriptors: it waits for them
// as it waits for blocking ones, and loses nothing.
TEST_F(ConvertProgram, waitsForNonBlockingDescriptors)
{
    std::string text;
    while (text.size() < 2'000'000)
        text += "Съешь же ещё этих мягких французских булок, да выпей чаю. ";
    const std::string expected = convertText(text, CyrillicToLatin());

    ProcessOptions lateReader;
    lateReader.input = text;
    lateReader.nonBlockingOutput = true;
    lateReader.outputReadDelay = std::chrono::milliseconds(300);
    const ProcessResult toLateReader = runProcess(command({"to-latin"}), lateReader);
    EXPECT_EQ(toLateReader.exitCode, 0) << toLateReader.err;
    EXPECT_EQ(toLateReader.err, "");
    EXPECT_TRUE(toLateReader.out == expected)
        << "output of " << toLateReader.out.size() << " bytes, not " << expected.size();

    ProcessOptions pausingWriter;
    pausingWriter.input = text.substr(0, 200'000);
    pausingWriter.nonBlockingInput = true;
    pausingWriter.nextWriteSize = [] { return std::size_t{5000}; };
    pausingWriter.pauseAfterWrite = std::chrono::milliseconds(5);
    const ProcessResult fromPausingWriter = runProcess(command({"to-latin"}), pausingWriter);
    EXPECT_EQ(fromPausingWriter.exitCode, 0) << fromPausingWriter.err;
    EXPECT_EQ(fromPausingWriter.err, "");
    EXPECT_TRUE(fromPausingWriter.out == convertText(pausingWriter.input, CyrillicToLatin()))
        << "output of " << fromPausingWriter.out.size() << " bytes";
}

// In cp1251 the program gives what decoding with iconv, converting, and encoding with iconv
// gives, for every byte the code page assigns.
TEST_F(ConvertProgram, cp1251AgreesWithIconv)
{
    std::string bytes;
    for (int round = 0; round < 4; ++round) {
        for (unsigned value = 1; value < 256; ++value) {
            if (value != 0x98)
                bytes += static_cast<char>(value);
        }
    }
    const auto iconvFile = [&](const char* from, const char* to, const std::string& input) {
        write("iconv-in", input);
        return runProcess({"/usr/bin/iconv", "-f", from, "-t", to, (dir_ / "iconv-in").string()})
            .out;
    };
    const std::string utf8 = iconvFile("CP1251", "UTF-8", bytes);
    ASSERT_FALSE(utf8.empty());
    for (const char* mode : {"to-latin", "to-cyrillic", "swap-layout"}) {
        ProcessOptions utf8Input;
        utf8Input.input = utf8;
        const std::string expected =
            iconvFile("UTF-8", "CP1251", runProcess(command({mode}), utf8Input).out);
        ProcessOptions cp1251Input;
        cp1251Input.input = bytes;
        const ProcessResult result = runProcess(command({"-e", "cp1251", mode}), cp1251Input);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, expected) << mode;
    }
}

} // namespace
