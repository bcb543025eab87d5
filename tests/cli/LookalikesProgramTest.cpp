// viralon-convert fix-lookalikes as a process: over a pipe and from files, --explain's lines,
// Windows-1251 in and out, and input written to it in pieces of any size.
//
// As in the library's tests, "{а}" marks a letter typed in the other script: in a Russian word
// it is the Latin a, in an English one "{o}" is the Cyrillic о.

#include "conversion/Cp1251.h"
#include "conversion/Utf8.h"
#include "conversion/repair/LookalikeRepair.h"
#include "tests/support/CodePoints.h"
#include "tests/support/Process.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace viralon;
using viralon::testing::ProcessOptions;
using viralon::testing::ProcessResult;
using viralon::testing::runProcess;

namespace {

const std::string kProgram = VIRALON_CONVERT_PATH;

// The text with each braced letter replaced by its look-alike of the other script.
std::string typed(std::string_view marked)
{
    static const std::map<std::string, std::string> kOther = [] {
        const std::vector<std::string> cyrillic = {"А", "В", "Е", "К", "М", "Н", "О", "Р", "С",
                                                   "Т", "Х", "а", "е", "о", "р", "с", "у", "х"};
        const std::string latin = "ABEKMHOPCTXaeopcyx";
        std::map<std::string, std::string> both;
        for (std::size_t i = 0; i < cyrillic.size(); ++i) {
            both[cyrillic[i]] = latin.substr(i, 1);
            both[latin.substr(i, 1)] = cyrillic[i];
        }
        return both;
    }();
    std::string out;
    for (std::size_t at = 0; at < marked.size(); ++at) {
        const std::size_t close = marked[at] == '{' ? marked.find('}', at) : std::string::npos;
        if (close == std::string::npos) {
            out += marked[at];
            continue;
        }
        out += kOther.at(std::string(marked.substr(at + 1, close - at - 1)));
        at = close;
    }
    return out;
}

std::string inCp1251(std::string_view utf8)
{
    std::string bytes;
    EXPECT_EQ(cp1251::encode(utf8, bytes), cp1251::kAllEncoded) << utf8;
    return bytes;
}

// Two changed words among unchanged ones, a Latin word too, and bytes that are no UTF-8.
const std::string kText = typed("{А}н{а}п{а} и с{о}к, M{o}sc{o}w\n\xFF {Н}е знаю\n");
const std::string kRepaired = typed("Анапа и сок, Moscow\n\xFF Не знаю\n");

class LookalikesProgram : public ::testing::Test
{
protected:
    std::string write(const std::string& name, const std::string& contents) const
    {
        return folder_.write(name, contents);
    }

    static ProcessResult run(const std::vector<std::string>& arguments, ProcessOptions options)
    {
        std::vector<std::string> argv = {kProgram};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runProcess(argv, options);
    }

    static ProcessResult run(const std::vector<std::string>& arguments, const std::string& input)
    {
        ProcessOptions options;
        options.input = input;
        return run(arguments, options);
    }

    ScratchFolder folder_{"viralon-lookalikes"};
};

TEST_F(LookalikesProgram, repairsTextThroughAPipe)
{
    const ProcessResult result = run({"fix-lookalikes"}, kText);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TEXT_EQ(kRepaired, result.out);
}

TEST_F(LookalikesProgram, repairsFilesOneAfterAnother)
{
    const std::string first = write("first.txt", kText);
    const std::string second = write("second.txt", typed("{с} другом"));
    const ProcessResult result = run({"fix-lookalikes", first, "-", second}, typed("T{o} be\n"));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Each file is a text of its own: the last line of one says nothing of the next.
    EXPECT_TEXT_EQ(kRepaired + "To be\n" + typed("с другом"), result.out);
}

TEST_F(LookalikesProgram, aMissingFileIsReportedAndTheRestRepaired)
{
    const std::string file = write("text.txt", kText);
    const ProcessResult result =
        run({"fix-lookalikes", (folder_.path() / "missing.txt").string(), file}, std::string());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("missing.txt"), std::string::npos) << result.err;
    EXPECT_TEXT_EQ(kRepaired, result.out);
}

// A line per changed word: its byte offset in the input, the word, what it became and why.
TEST_F(LookalikesProgram, explainGivesALinePerChangedWord)
{
    const ProcessResult result = run({"fix-lookalikes", "--explain"}, kText);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TEXT_EQ(typed("0\t{А}н{а}п{а}\tАнапа\tcyrillic 2, latin 3 look-alikes; н has no latin "
                         "look-alike\n"
                         "11\tс{о}к,\tсок,\tcyrillic 2, latin 1 look-alike\n"
                         "18\tM{o}sc{o}w\tMoscow\tlatin 4, cyrillic 2 look-alikes\n"
                         "29\t{Н}е\tНе\tcyrillic 1, latin 1 look-alike; the words around are "
                         "cyrillic\n"),
                   result.out);
}

TEST_F(LookalikesProgram, readsAndWritesWindows1251)
{
    const std::string text = typed("{А}н{а}п{а} и с{о}к, M{o}sc{o}w\n");
    const ProcessResult result = run({"-e", "cp1251", "fix-lookalikes"}, inCp1251(text));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(inCp1251(typed("Анапа и сок, Moscow\n")), result.out);

    const ProcessResult explained =
        run({"--encoding=cp1251", "fix-lookalikes", "--explain"}, inCp1251(typed("с{о}к")));
    EXPECT_EQ(explained.exitCode, 0) << explained.err;
    EXPECT_EQ(inCp1251(typed("0\tс{о}к\tсок\tcyrillic 2, latin 1 look-alike\n")), explained.out);
}

// Words cut between the program's reads, and decisions that wait for the words after them,
// come out as the library makes them of the whole text.
TEST_F(LookalikesProgram, inputWrittenInPiecesOfAnySizeGivesTheWholeResult)
{
    std::mt19937 random(17);
    const std::vector<std::string> words = {typed("{А}н{а}п{а}"),
                                            typed("с{о}к"),
                                            typed("{с}"),
                                            typed("{Н}е"),
                                            typed("M{o}sc{o}w"),
                                            "знаю",
                                            "и",
                                            "a",
                                            "the",
                                            "book",
                                            "—",
                                            "42",
                                            "\xD0",
                                            "\xFF",
                                            "\n",
                                            "XXI",
                                            "OK",
                                            "Привет",
                                            "world"};
    std::string text;
    while (text.size() < 300'000)
        text += words[random() % words.size()] + " ";
    const std::string expected = repair::fixLookalikes(text);
    ASSERT_NE(expected, text);

    ProcessOptions byByte;
    byByte.input = text.substr(0, 20'000);
    byByte.nextWriteSize = [] { return std::size_t{1}; };
    EXPECT_TEXT_EQ(repair::fixLookalikes(byByte.input), run({"fix-lookalikes"}, byByte).out);

    ProcessOptions randomSizes;
    randomSizes.input = text;
    randomSizes.nextWriteSize = [&] { return std::size_t{1} + random() % 70'000; };
    const ProcessResult result = run({"fix-lookalikes"}, randomSizes);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out == expected) << "the output differs from the library's";
}

} // namespace
