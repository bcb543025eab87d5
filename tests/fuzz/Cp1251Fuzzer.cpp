// The Windows-1251 codec: decoding any bytes and encoding the result gives the bytes back; and
// text the code page can hold comes back from an encode and a decode. The byte pass, fed in
// chunks, gives what decoding, converting and encoding gives.
#include "conversion/ConversionPass.h"
#include "conversion/Cp1251.h"
#include "conversion/Cp1251Converter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace viralon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string back;
    if (cp1251::encode(cp1251::decode(bytes), back) != cp1251::kAllEncoded || back != bytes)
        std::abort();

    std::string encoded;
    if (cp1251::encode(bytes, encoded) == cp1251::kAllEncoded && cp1251::decode(encoded) != bytes)
        std::abort();

    const RuleSet& (*const kRuleSets[])() = {CyrillicToLatin, LatinToCyrillic, LayoutSwap};
    const RuleSet& rules = kRuleSets[size % 3]();
    std::string expected;
    cp1251::encode(convertText(cp1251::decode(bytes), rules), expected);
    const auto converter = Cp1251Converter::compile(rules);
    std::string converted;
    for (std::size_t at = 0; at < size;) {
        const std::size_t length = std::min<std::size_t>(1 + data[at] % 5, size - at);
        converted += converter->feed(bytes.substr(at, length));
        at += length;
    }
    converted += converter->finish();
    if (converted != expected)
        std::abort();
    return 0;
}
