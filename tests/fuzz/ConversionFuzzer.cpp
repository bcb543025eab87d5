// Random bytes and a random rule set: converting in random chunks equals converting whole, the
// fastest vector paths give what one character at a time gives, the pass on a field gives the
// same, and every character no rule can name (beyond the rule
// tables, or a malformed byte) comes back unchanged and in order.
#include "conversion/ConversionPass.h"
#include "conversion/Kernels.h"
#include "conversion/StringTextField.h"
#include "conversion/Utf8.h"
#include "tests/fuzz/SameEveryWay.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace viralon;
using viralon::fuzzing::check;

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const RuleSet& (*const kRuleSets[])() = {CyrillicToLatin, LatinToCyrillic, LayoutSwap};
    const RuleSet& rules = kRuleSets[data[0] % 3]();
    const std::uint32_t random = data[1] | 1u;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    const std::string whole = fuzzing::convertedEveryWay(text, rules, random);

    StringTextField field{std::string(text)};
    ConversionPass(field, rules, clBlue);
    check(field.text() == whole);
    check(field.fontColour() == clBlue);
    const PassResult pass = runPass(text, rules);
    check(pass.output == whole);
    check(pass.stoppedAt == text.size());

    check(unnamedCharacters(text) == unnamedCharacters(whole));
    return 0;
}
