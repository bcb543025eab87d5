// Random bytes and a random rule set: converting in random chunks equals converting whole, the
// fastest vector paths give what one character at a time gives, the pass on a field gives the
// same, and every character no rule can name (beyond the rule
// tables, or a malformed byte) comes back unchanged and in order.
#include "ConversionPass.h"
#include "Kernels.h"
#include "StringTextField.h"
#include "Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace viralon;

namespace {

std::string unnamedCharacters(std::string_view text)
{
    std::string out;
    for (const char* p = text.data(); p < text.data() + text.size();) {
        const utf8::Character c = utf8::decode(p, text.data() + text.size());
        if (c.codePoint >= 0x800)
            out.append(p, c.length);
        p += c.length;
    }
    return out;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const RuleSet& (*const kRuleSets[])() = {CyrillicToLatin, LatinToCyrillic, LayoutSwap};
    const RuleSet& rules = kRuleSets[data[0] % 3]();
    std::uint32_t random = data[1] | 1u;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    const std::string whole = convertText(text, rules);
    detail::allowOnlyKernels({});
    const std::string stepByStep = convertText(text, rules);
    detail::allowAllKernels();
    check(stepByStep == whole);

    StreamConverter converter(rules);
    std::string chunked;
    for (std::size_t at = 0; at < text.size();) {
        random = random * 1103515245u + 12345u;
        // Short pieces, and now and then one long enough to be converted in place.
        const std::size_t longest = (random >> 30) == 0 ? 400 : 40;
        const std::size_t length =
            std::min<std::size_t>(1 + (random >> 16) % longest, text.size() - at);
        chunked += converter.feed(text.substr(at, length));
        at += length;
    }
    chunked += converter.finish();
    check(chunked == whole);

    StringTextField field{std::string(text)};
    ConversionState state;
    ConversionPass(field, rules, clBlue, state);
    check(field.text() == whole);
    check(field.fontColour() == clBlue);
    check(state.SourceLength == static_cast<std::int32_t>(utf8::countCharacters(text)));
    check(state.Position == state.SourceLength + 1);

    check(unnamedCharacters(text) == unnamedCharacters(whole));
    return 0;
}
