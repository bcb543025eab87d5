#include "conversion/rules/LayoutSwap.h"

#include "conversion/KeyboardMap.h"
#include "conversion/Utf8.h"
#include "conversion/rules/RuleSets.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace viralon {

namespace layoutswap {

namespace {

// The comma and the full stop give the capitals Б and Ю, the grave accent a capital З, ё gives
// э and э the grave accent, and the capitals Х Ъ Ж Б Ю the unshifted sign of their key: the
// swap's own pairs, kept as they have always been.
// clang-format off
constexpr Unlike kUnlike[] = {
    // input swap   keyboard
    {U',',  U'Б',  U'б'},
    {U'.',  U'Ю',  U'ю'},
    {U'`',  U'З',  U'ё'},
    {U'ё',  U'э',  U'`'},
    {U'Х',  U'[',  U'{'},
    {U'Ъ',  U']',  U'}'},
    {U'Ж',  U';',  U':'},
    {U'э',  U'`',  U'\''},
    {U'Б',  U',',  U'<'},
    {U'Ю',  U'.',  U'>'},
};

// Most shifted signs, the apostrophe and capital Ё: the swap takes them for what they are.
constexpr char32_t kLeftAsTheyAre[] = {
    U'~', U'Ё',                          // the key left of 1, with Shift
    U'@', U'#', U'№', U'$', U'^', U'&',  // the digits with Shift, on either layout
    U'{', U'}', U'|', U':', U'\'', U'"', // the shifted signs of the letter rows, and '
    U'<', U'>', U'?',
};
// clang-format on

} // namespace

std::span<const Unlike> unlikeTheKeyboard()
{
    return kUnlike;
}

std::span<const char32_t> leftAsTheyAre()
{
    return kLeftAsTheyAre;
}

} // namespace layoutswap

namespace {

struct Swap
{
    char32_t input;
    char32_t output;
};

// The keyboard read as the swap reads it. A key that types the same on both layouts (the
// digits, - and =) gives nothing to swap.
std::vector<Swap> keyboardSwaps()
{
    std::vector<Swap> swaps;
    for (const keyboard::KeyCharacters& key : keyboard::keys()) {
        if (key.us != key.russian)
            swaps.push_back({key.us, key.russian});
    }
    for (const keyboard::KeyCharacters& key : keyboard::keys()) {
        if (key.us != key.russian && !keyboard::keyOf(key.russian, keyboard::Layout::Us))
            swaps.push_back({key.russian, key.us});
    }
    return swaps;
}

std::vector<Swap> layoutSwaps()
{
    std::vector<Swap> swaps = keyboardSwaps();
    std::erase_if(swaps, [](const Swap& swap) {
        const auto left = layoutswap::leftAsTheyAre();
        return std::find(left.begin(), left.end(), swap.input) != left.end();
    });
    for (Swap& swap : swaps) {
        for (const layoutswap::Unlike& unlike : layoutswap::unlikeTheKeyboard()) {
            if (unlike.input == swap.input)
                swap.output = unlike.swap;
        }
    }
    return swaps;
}

} // namespace

const RuleSet& LayoutSwap()
{
    static const RuleSet rules = [] {
        std::vector<std::string> outputs;
        const std::vector<Swap> swaps = layoutSwaps();
        outputs.reserve(swaps.size());
        std::vector<PlainRule> plain;
        for (const Swap& swap : swaps) {
            utf8::append(outputs.emplace_back(), swap.output);
            plain.push_back({swap.input, outputs.back()});
        }
        // The rule set copies what it is given.
        return RuleSet(plain);
    }();
    return rules;
}

} // namespace viralon
