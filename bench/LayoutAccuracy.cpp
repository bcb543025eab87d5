// How well fix-layout and fix-lookalikes repair held-out text, for bench/layout-accuracy:
//   layout_accuracy [--layout-only] RUSSIAN_TEXT ENGLISH_TEXT RUSSIAN_FORMS ENGLISH_FORMS
//                   [RETYPED_OUT]
// The texts are held-out Russian and English (UTF-8); the forms, every word form of each
// language, one a line, for the two baselines fix-layout is measured against. RETYPED_OUT gets
// the texts as re-typed, for the throughput run. --layout-only: the layout figures alone, for
// another kind of text beside the first.
#include "bench/accuracy/Baselines.h"
#include "bench/accuracy/Keyboard.h"
#include "bench/accuracy/Lexicon.h"
#include "bench/accuracy/Score.h"
#include "bench/accuracy/Text.h"
#include "bench/accuracy/Untouchable.h"
#include "conversion/repair/LayoutRepair.h"
#include "conversion/repair/LookalikeRepair.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace accuracy;

constexpr std::size_t kSampleWords = 100'000;
// Fixed, so that every run alters the same words and a change in the figures is the repair's.
constexpr std::uint64_t kRetypeSeed = 20240611;
constexpr std::uint64_t kLookalikeSeed = 20240612;
constexpr double kLookalikeShare = 0.05;
constexpr std::size_t kMistakesShown = 10;
constexpr std::size_t kBaselineChangesShown = 5;
constexpr std::size_t kLineWidth = 96;

constexpr double kLookalikesRestoredGoal = 99.0; // %
constexpr double kLookalikesBrokenGoal = 0.1;    // per 1,000 untouched words

using Repair = std::function<Text(std::u32string_view)>;

struct Method
{
    std::string name;
    Repair repair;
    bool baseline = false; // measured beside the repair, held to no goal
};

struct Scored
{
    std::string name;
    Tally tally;
};

struct LanguageRow
{
    const char* label;
    std::optional<Script> script;
};

constexpr std::array<LanguageRow, 3> kLanguageRows{{
    {"Russian", Script::Cyrillic},
    {"English", Script::Latin},
    {"both", std::nullopt},
}};

Repair throughUtf8(std::string (*repair)(std::string_view))
{
    return [repair](std::u32string_view text) { return decode(repair(encode(text))); };
}

// The held-out list's first words, in order: its text up to the end of the count-th word.
Text firstWords(Text text, std::size_t count)
{
    const auto words = findWords(text);
    if (words.size() > count)
        text.resize(words[count - 1].end());
    return text;
}

// Whether the i-th word touches a word of the other script.
bool touchesOtherScript(const std::vector<Word>& words, std::size_t i)
{
    return (i > 0 && words[i - 1].end() == words[i].start) ||
           (i + 1 < words.size() && words[i].end() == words[i + 1].start);
}

Sample unaltered(Text original)
{
    Sample sample;
    const auto words = findWords(original);
    for (std::size_t i = 0; i < words.size(); ++i)
        (touchesOtherScript(words, i) ? sample.mixed : sample.words).push_back(words[i]);
    sample.wasAltered.assign(sample.words.size(), false);
    sample.altered = original;
    sample.original = std::move(original);
    return sample;
}

std::u32string_view wordText(const Text& text, const Word& word)
{
    return std::u32string_view(text).substr(word.start, word.length);
}

// Each word, with probability one half, as typed on the other layout.
Sample retypeHalf(Text original, std::mt19937_64& engine)
{
    Sample sample = unaltered(std::move(original));
    for (std::size_t i = 0; i < sample.words.size(); ++i) {
        const Word& word = sample.words[i];
        const bool retype = (engine() >> 63) != 0;
        if (!retype)
            continue;
        if (const auto typed = retyped(wordText(sample.original, word))) {
            sample.altered.replace(word.start, word.length, *typed);
            sample.wasAltered[i] = true;
        }
    }
    return sample;
}

double uniform(std::mt19937_64& engine)
{
    return static_cast<double>(engine() >> 11) * 0x1.0p-53;
}

// A share of the words, each with one of its letters replaced by its look-alike.
Sample withLookalikes(Text original, std::mt19937_64& engine)
{
    Sample sample = unaltered(std::move(original));
    for (std::size_t i = 0; i < sample.words.size(); ++i) {
        if (uniform(engine) >= kLookalikeShare)
            continue;
        const Word& word = sample.words[i];
        std::vector<std::size_t> places;
        for (std::size_t at = word.start; at < word.end(); ++at) {
            if (lookalike(sample.original[at]) != 0)
                places.push_back(at);
        }
        if (places.empty())
            continue;
        const std::size_t at = places[engine() % places.size()];
        sample.altered[at] = lookalike(sample.original[at]);
        sample.wasAltered[i] = true;
    }
    return sample;
}

Tally scoreOn(const Repair& repair, const std::vector<Sample>& samples)
{
    Tally tally;
    for (const Sample& sample : samples)
        tally.score(sample, repair(sample.altered));
    return tally;
}

std::string megabytes(const Text& text)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f MB", static_cast<double>(encode(text).size()) / 1e6);
    return buffer;
}

void printTable(const char* title, const std::vector<Scored>& scored, bool restored)
{
    const auto value = [restored](const Counts& counts) {
        return restored ? counts.restoredPercent() : counts.brokenPerThousand();
    };
    std::printf("\n%s\n", title);
    std::printf("  %-19s %-8s %7s %7s %7s %7s\n", "", "letters", "1-2", "3-4", "5+", "all");
    for (const Scored& method : scored) {
        for (const LanguageRow& row : kLanguageRows) {
            std::printf("  %-19s %-8s", row.script == Script::Cyrillic ? method.name.c_str() : "",
                        row.label);
            for (const Length length : kLengths)
                std::printf(" %7.2f", value(method.tally.counts(row.script, length)));
            const Counts all = method.tally.counts(row.script, std::nullopt);
            std::printf(" %7.2f   of %s\n", value(all),
                        grouped(restored ? all.altered : all.untouched).c_str());
        }
    }
}

void printOutsideWords(const std::vector<Scored>& scored)
{
    std::printf("\noutside the words: of %s characters (punctuation, digits), how many change\n",
                grouped(scored.front().tally.outsideWords()).c_str());
    for (const Scored& method : scored)
        std::printf("  %-28s %7s\n", method.name.c_str(),
                    grouped(method.tally.changedOutsideWords()).c_str());
}

// Why a mistake is one, where the word and its result do not say it: "  (came as ghbdtn)".
std::string describe(const Mistake& mistake)
{
    std::string what;
    if (mistake.wasAltered)
        what = mistake.result == mistake.altered ? "left as it came" : "came as " + mistake.altered;
    if (!mistake.aligned)
        what += std::string(what.empty() ? "" : "; ") + "the stretch around it changed length";
    return what.empty() ? what : "  (" + what + ")";
}

void printMistakes(const Scored& method)
{
    for (const bool wasAltered : {true, false}) {
        const auto mistakes = method.tally.commonestMistakes(kMistakesShown, wasAltered);
        std::printf("  %s, %s%s\n", method.name.c_str(), wasAltered ? "not restored" : "broken",
                    mistakes.empty() ? ": none" : "");
        for (const auto& [mistake, count] : mistakes) {
            std::printf("    %7s  %s → %s%s\n", grouped(count).c_str(), mistake.word.c_str(),
                        mistake.result.c_str(), describe(mistake).c_str());
        }
    }
    if (method.tally.blanksMoved())
        std::printf("    (its output moved blanks: the words after the first moved one may all "
                    "count wrong)\n");
}

struct LineChange
{
    std::string line;
    std::string result;
};

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The lines, one a line in one text, through the repair: those that came out otherwise.
std::vector<LineChange> changedLines(const Repair& repair, const std::vector<std::string>& lines)
{
    std::string joined;
    for (const std::string& line : lines)
        joined += line + "\n";
    const auto results = splitLines(encode(repair(decode(joined))));
    std::vector<LineChange> changed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string result = i < results.size() ? results[i] : "";
        if (result != lines[i])
            changed.push_back({lines[i], result});
    }
    return changed;
}

std::vector<std::string> untouchableLines()
{
    std::vector<std::string> lines;
    for (const auto& group : untouchableGroups())
        lines.insert(lines.end(), group.lines.begin(), group.lines.end());
    return lines;
}

std::vector<std::string> inSentences(const std::vector<std::string>& lines)
{
    const auto& frames = russianFrames();
    std::vector<std::string> framed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Frame& frame = frames[i % frames.size()];
        framed.push_back(frame.before + lines[i] + frame.after);
    }
    return framed;
}

double unchangedPercent(std::size_t changed, std::size_t lines)
{
    return 100.0 * static_cast<double>(lines - changed) / static_cast<double>(lines);
}

void printChanges(const std::vector<LineChange>& changes, std::size_t shown)
{
    for (std::size_t i = 0; i < changes.size() && i < shown; ++i)
        std::printf("      %s → %s\n", changes[i].line.c_str(), changes[i].result.c_str());
    if (changes.size() > shown)
        std::printf("      and %zu more\n", changes.size() - shown);
}

// Joined by commas, in lines of at most kLineWidth characters.
std::string listed(const std::vector<std::string>& items)
{
    std::string text;
    std::size_t column = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
        if (column > 0 && column + 1 + item.size() > kLineWidth) {
            text += "\n";
            column = 0;
        }
        text += (column > 0 ? " " : "  ") + item;
        column += item.size() + (column > 0 ? 1 : 2);
    }
    return text + "\n";
}

void reportUntouchable(const std::vector<Method>& methods)
{
    const auto lines = untouchableLines();
    const auto framed = inSentences(lines);
    std::vector<std::string> groups;
    for (const auto& group : untouchableGroups())
        groups.push_back(std::to_string(group.lines.size()) + " " + group.name);
    std::printf("\nMust not touch: %zu lines, each alone on a line and inside a Russian "
                "sentence:\n%s",
                lines.size(), listed(groups).c_str());
    for (const Method& method : methods) {
        const auto alone = changedLines(method.repair, lines);
        const auto inSentence = changedLines(method.repair, framed);
        std::printf("  %-19s %6.1f %% unchanged alone, %6.1f %% in a sentence%s\n",
                    method.name.c_str(), unchangedPercent(alone.size(), lines.size()),
                    unchangedPercent(inSentence.size(), framed.size()),
                    method.baseline ? "" : " (goal 100 %)");
        const std::size_t shown = method.baseline ? kBaselineChangesShown : lines.size();
        if (!alone.empty()) {
            std::printf("    changed alone:\n");
            printChanges(alone, shown);
        }
        if (!inSentence.empty()) {
            std::printf("    changed in a sentence:\n");
            printChanges(inSentence, shown);
        }
    }
}

void reportLookalikes(const std::vector<Text>& texts)
{
    std::mt19937_64 engine(kLookalikeSeed);
    std::vector<Sample> samples;
    for (const Text& text : texts)
        samples.push_back(withLookalikes(text, engine));
    Scored scored{"fix-lookalikes", scoreOn(throughUtf8(viralon::repair::fixLookalikes), samples)};
    const Counts all = scored.tally.counts(std::nullopt, std::nullopt);
    std::printf("\nfix-lookalikes on the same text, %.0f %% of the words given one look-alike "
                "letter\nof the other script (seed %llu): %s words altered\n",
                100 * kLookalikeShare, static_cast<unsigned long long>(kLookalikeSeed),
                grouped(all.altered).c_str());
    std::printf("  restored");
    for (const LanguageRow& row : kLanguageRows)
        std::printf("  %s %.2f %%", row.label,
                    scored.tally.counts(row.script, std::nullopt).restoredPercent());
    std::printf("  (goal >= %.0f %%)\n", kLookalikesRestoredGoal);
    std::printf("  broken  ");
    for (const LanguageRow& row : kLanguageRows)
        std::printf("  %s %.3f", row.label,
                    scored.tally.counts(row.script, std::nullopt).brokenPerThousand());
    std::printf("  per 1,000 untouched words (goal <= %.1f)\n", kLookalikesBrokenGoal);
    printMistakes(scored);
}

void writeFile(const std::string& path, const std::vector<Sample>& samples)
{
    std::ofstream out(path, std::ios::binary);
    for (const Sample& sample : samples)
        out << encode(sample.altered);
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<Method> layoutMethods(const Lexicons& lexicons)
{
    return {
        {"fix-layout", throughUtf8(viralon::repair::fixLayout)},
        {"dictionary look-up",
         [&lexicons](std::u32string_view text) { return swapByDictionary(text, lexicons); }, true},
        {"forbidden pairs",
         [&lexicons](std::u32string_view text) { return swapByForbiddenPairs(text, lexicons); },
         true},
    };
}

std::size_t wordCount(const Sample& sample)
{
    return sample.words.size() + sample.mixed.size();
}

void printSample(const std::vector<Sample>& samples, const Counts& all, const Lexicons& lexicons)
{
    std::printf("Held-out text: the first %s words of Russian (%s) and %s of English (%s),\n",
                grouped(wordCount(samples[0])).c_str(), megabytes(samples[0].original).c_str(),
                grouped(wordCount(samples[1])).c_str(), megabytes(samples[1].original).c_str());
    std::printf("each word re-typed on the other layout with probability 1/2 (seed %llu): %s of\n",
                static_cast<unsigned long long>(kRetypeSeed), grouped(all.altered).c_str());
    std::printf("%s words; %s words of stretches that already mix the scripts (Собеpи) are left\n",
                grouped(all.altered + all.untouched).c_str(),
                grouped(samples[0].mixed.size() + samples[1].mixed.size()).c_str());
    std::printf("out. A word's language is its script, whichever text it is in. The baselines\n");
    std::printf("judge by %s Russian and %s English word forms.\n",
                grouped(lexicons.russian.size()).c_str(), grouped(lexicons.english.size()).c_str());
}

Counts longWords(const Tally& tally, std::optional<Script> script)
{
    Counts counts = tally.counts(script, Length::Middle);
    counts += tally.counts(script, Length::Long);
    return counts;
}

// One line for bench/layout-accuracy to set beside the other kinds of text: fix-layout's
// restored % and broken per 1,000 on each text alone, over all its words and over those of 3+
// letters.
void printSummary(const Repair& repair, const std::vector<Sample>& samples)
{
    std::printf("\nsummary");
    for (const Sample& sample : samples) {
        const Tally tally = scoreOn(repair, {sample});
        const Counts all = tally.counts(std::nullopt, std::nullopt);
        const Counts long_ = longWords(tally, std::nullopt);
        std::printf("\t%.2f\t%.2f\t%.2f\t%.2f", all.restoredPercent(), long_.restoredPercent(),
                    all.brokenPerThousand(), long_.brokenPerThousand());
    }
    std::printf("\n");
}

void reportLayout(const std::vector<Sample>& samples, const std::vector<Method>& methods,
                  const Lexicons& lexicons)
{
    std::vector<Scored> scored;
    for (const Method& method : methods)
        scored.push_back({method.name, scoreOn(method.repair, samples)});
    const Counts all = scored.front().tally.counts(std::nullopt, std::nullopt);
    printSample(samples, all, lexicons);
    printTable("restored: % of the re-typed words that come back exactly", scored, true);
    printTable("broken: of 1,000 untouched words, how many change", scored, false);
    printOutsideWords(scored);
    std::printf("\nThe commonest mistakes (the word → what it became):\n");
    for (const Scored& method : scored)
        printMistakes(method);
    printSummary(methods.front().repair, samples);
}

int run(int argc, char** argv)
{
    // Another kind of text beside the first: its layout figures only, the rest is the same.
    const bool layoutOnly = argc > 1 && std::string_view(argv[1]) == "--layout-only";
    if (layoutOnly) {
        --argc;
        ++argv;
    }
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: layout_accuracy [--layout-only] RUSSIAN_TEXT ENGLISH_TEXT "
                             "RUSSIAN_FORMS ENGLISH_FORMS [RETYPED_OUT]\n");
        return 2;
    }
    const std::vector<Text> texts{firstWords(decode(readFile(argv[1])), kSampleWords),
                                  firstWords(decode(readFile(argv[2])), kSampleWords)};
    const Lexicon russian(argv[3]);
    const Lexicon english(argv[4]);
    const Lexicons lexicons{russian, english};

    std::mt19937_64 engine(kRetypeSeed);
    std::vector<Sample> samples;
    for (const Text& text : texts)
        samples.push_back(retypeHalf(text, engine));
    if (argc == 6)
        writeFile(argv[5], samples);

    const auto methods = layoutMethods(lexicons);
    reportLayout(samples, methods, lexicons);
    if (layoutOnly)
        return 0;
    reportUntouchable(methods);
    reportLookalikes(texts);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "layout_accuracy: %s\n", error.what());
        return 1;
    }
}
