#include "RandomText.h"

#include <array>
#include <string_view>

namespace viralon::testing {

std::string randomText(std::mt19937& random, std::size_t characters)
{
    static constexpr std::array<std::string_view, 24> kPieces = {
        "S", "C", "H", "s", "c", "h", "Y", "U", "A", "y", "u", "a",
        "T", "t", "щ", "Ё", "ё", "Ж", "я", " ", "`", ",", "—", "😀"};
    static constexpr std::array<std::string_view, 8> kOdd = {
        "\x80", "\xFF",    "\xC0\xAF", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80",
        "\xD0", "\xF0\x9F"};
    std::uniform_int_distribution<int> kind(0, 19);
    std::string text;
    for (std::size_t i = 0; i < characters; ++i) {
        const int k = kind(random);
        if (k == 0)
            text += kOdd[random() % kOdd.size()];
        else if (k < 4)
            text += static_cast<char>(0x20 + random() % 0x5F); // any printable ASCII
        else
            text += kPieces[random() % kPieces.size()];
    }
    return text;
}

} // namespace viralon::testing
