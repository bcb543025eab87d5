// The Windows-1251 codec: decoding any bytes and encoding the result gives the bytes back; and
// text the code page can hold comes back from an encode and a decode.
#include "Cp1251.h"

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
    return 0;
}
