#include "bench/accuracy/Keyboard.h"

#include "conversion/KeyboardMap.h"
#include "conversion/Script.h"
#include "conversion/repair/Lookalikes.h"

namespace accuracy {

char32_t onOtherLayout(char32_t c)
{
    if (viralon::isRussianLetter(c))
        return viralon::keyboard::usOnTheSameKey(c).value_or(0);
    const auto russian = viralon::keyboard::russianOnTheSameKey(c);
    return russian && viralon::isRussianLetter(*russian) ? *russian : 0;
}

std::optional<Text> retyped(std::u32string_view word)
{
    Text typed;
    typed.reserve(word.size());
    for (const char32_t c : word) {
        const char32_t key = onOtherLayout(c);
        if (key == 0)
            return std::nullopt;
        typed.push_back(key);
    }
    return typed;
}

char32_t lookalike(char32_t c)
{
    return viralon::repair::lookalikes::classify(c).lookalike;
}

} // namespace accuracy
