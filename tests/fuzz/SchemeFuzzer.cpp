// A scheme and a text. The first byte picks a built-in scheme, or (past their number) says the
// rest is a scheme file, then a NUL, then the text. A file is read or refused with a
// SchemeError, never anything worse; a scheme converts the text the same with the word-scan
// kernel as one character at a time, and in random chunks as whole.
#include "conversion/schemes/SchemeFile.h"
#include "conversion/schemes/Schemes.h"
#include "tests/fuzz/SameEveryWay.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

using namespace viralon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const std::vector<SchemeListing> schemes = listSchemes();
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::uint32_t random = data[1] | 1u;
    if (data[0] < schemes.size()) {
        const Scheme& scheme = *findScheme(schemes[data[0]].name);
        fuzzing::convertedEveryWay(rest, scheme.toLatin(), random);
        if (scheme.toCyrillic() != nullptr)
            fuzzing::convertedEveryWay(rest, *scheme.toCyrillic(), random);
        return 0;
    }
    const std::size_t split = rest.find('\0');
    const std::string_view file = rest.substr(0, split);
    const std::string_view text = split == std::string_view::npos ? "" : rest.substr(split + 1);
    std::optional<Scheme> scheme;
    try {
        scheme.emplace(readScheme(file, "fuzz.json"));
    } catch (const SchemeError&) {
        return 0;
    }
    fuzzing::convertedEveryWay(text, scheme->toLatin(), random);
    return 0;
}
