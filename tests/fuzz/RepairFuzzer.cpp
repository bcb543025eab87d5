// A text through the word-by-word repairs: the first byte picks the repair and seeds the split,
// the rest is the text. Fed in random chunks it must come out as whole; any text, any bytes,
// never anything worse.
#include "conversion/repair/LayoutRepair.h"
#include "conversion/repair/LookalikeRepair.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace viralon::repair;

namespace {

std::string inChunks(WordRepair& repair, std::string_view text, std::uint32_t random)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        random = random * 1103515245u + 12345u;
        const std::size_t length = std::min<std::size_t>(1 + (random >> 16) % 40, text.size() - at);
        out += repair.feed(text.substr(at, length));
        at += length;
    }
    out += repair.finish();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool layout = (data[0] & 1) == 0;
    const std::string whole = layout ? fixLayout(text) : fixLookalikes(text);
    auto repair = layout ? makeLayoutRepair() : makeLookalikeRepair();
    if (inChunks(*repair, text, data[0] | 1u) != whole)
        std::abort();
    return 0;
}
