// Throughput of the three rule sets on real Russian prose (and its Latin transliteration),
// beside memcpy and glibc's iconv(3) from UTF-8 to CP1251 on the same text, at three sizes.
// Prints the ratios at the end.
// Usage: conversion_bench CORPUS [benchmark flags]

#include "conversion/ConversionPass.h"
#include "conversion/StringTextField.h"
#include "conversion/Utf8.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

using namespace viralon;

namespace {

std::string gRussian;
std::string gLatin;

// The first `characters` characters of `text`.
std::string_view prefix(const std::string& text, std::size_t characters)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    for (std::size_t n = 0; n < characters && p < end; ++n)
        p += utf8::decode(p, end).length;
    return {text.data(), static_cast<std::size_t>(p - text.data())};
}

void recordBytes(benchmark::State& state, std::string_view input)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void Memcpy(benchmark::State& state)
{
    const std::string_view input = prefix(gRussian, static_cast<std::size_t>(state.range(0)));
    std::string out(input.size(), '\0');
    for (auto _ : state) {
        std::memcpy(out.data(), input.data(), input.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    recordBytes(state, input);
}

template <const std::string* Text> void Iconv(benchmark::State& state)
{
    const std::string_view input = prefix(*Text, static_cast<std::size_t>(state.range(0)));
    std::string in(input);
    std::string out(input.size() + 16, '\0');
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    for (auto _ : state) {
        char* inPtr = in.data();
        std::size_t inLeft = in.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            state.SkipWithError("iconv refused the corpus");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    recordBytes(state, input);
}

template <const RuleSet& (*Rules)(), const std::string* Text> void Convert(benchmark::State& state)
{
    const std::string_view input = prefix(*Text, static_cast<std::size_t>(state.range(0)));
    StreamConverter converter(Rules());
    for (auto _ : state) {
        benchmark::DoNotOptimize(converter.feed(input).data());
        benchmark::DoNotOptimize(converter.finish().data());
    }
    recordBytes(state, input);
}

// The window's path: a pass over a field, reading it once and writing it once.
void PassOverField(benchmark::State& state)
{
    const std::string_view input = prefix(gRussian, static_cast<std::size_t>(state.range(0)));
    StringTextField field;
    for (auto _ : state) {
        field.setText(input);
        ConversionPass(field, CyrillicToLatin(), clBlue);
    }
    recordBytes(state, input);
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000);
}

BENCHMARK(Memcpy)->Apply(sizes);
BENCHMARK(Iconv<&gRussian>)->Name("Iconv")->Apply(sizes);
BENCHMARK(Iconv<&gLatin>)->Name("IconvLatin")->Apply(sizes);
BENCHMARK(Convert<CyrillicToLatin, &gRussian>)->Name("CyrillicToLatin")->Apply(sizes);
BENCHMARK(Convert<LatinToCyrillic, &gLatin>)->Name("LatinToCyrillic")->Apply(sizes);
BENCHMARK(Convert<LayoutSwap, &gRussian>)->Name("LayoutSwap")->Apply(sizes);
BENCHMARK(PassOverField)->Apply(sizes);

// Prints the usual table, then each conversion's throughput as a multiple of iconv's.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Shows the aggregates of repeated runs (all runs where there is one of each) and keeps
    // each case's best: on a machine whose other load comes and goes, the best of runs spread
    // over the same stretch of time is the steadiest measure of what each can do.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1)
                shown.push_back(run);
            const auto rate = run.counters.find("bytes_per_second");
            if (run.run_type == Run::RT_Iteration && rate != run.counters.end()) {
                double& best = megabytesPerSecond_[run.run_name.str()];
                best = std::max(best, rate->second.value / 1e6);
            }
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-34s %10s %10s %10s\n", "MB/s of input, best run", "10k", "100k", "1M");
        for (const char* name : {"Memcpy", "Iconv", "IconvLatin", "CyrillicToLatin",
                                 "LatinToCyrillic", "LayoutSwap", "PassOverField"})
            printRow(name, name, nullptr);
        std::printf("\n%-34s %10s %10s %10s\n", "ratio to iconv on the same text", "10k", "100k",
                    "1M");
        printRow("CyrillicToLatin", "CyrillicToLatin", "Iconv");
        printRow("LatinToCyrillic", "LatinToCyrillic", "IconvLatin");
        printRow("LayoutSwap", "LayoutSwap", "Iconv");
        printRow("PassOverField (CyrillicToLatin)", "PassOverField", "Iconv");
    }

private:
    // Throughput per size, or its ratio to `yardstick` on the same text.
    void printRow(const char* label, const std::string& name, const char* yardstick)
    {
        std::printf("%-34s", label);
        for (const char* size : {"/10000", "/100000", "/1000000"}) {
            const double rate = megabytesPerSecond_[name + size];
            if (yardstick == nullptr) {
                std::printf("%10.0f", rate);
            } else {
                const double base = megabytesPerSecond_[yardstick + std::string(size)];
                std::printf("%10.2f", base > 0 ? rate / base : 0.0);
            }
        }
        std::printf("\n");
    }

    std::map<std::string, double> megabytesPerSecond_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-') {
        std::cerr << "usage: conversion_bench CORPUS [benchmark flags]\n";
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    gRussian = contents.str();
    if (!file || gRussian.empty()) {
        std::cerr << "conversion_bench: cannot read the corpus " << argv[1] << "\n";
        return 1;
    }
    gLatin = convertText(prefix(gRussian, 1'000'000), CyrillicToLatin());
    argv[1] = argv[0];
    --argc;
    ++argv;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
