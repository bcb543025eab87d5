#include "bench/accuracy/Keyboard.h"

#include <array>
#include <unordered_map>

namespace accuracy {

namespace {

struct Key
{
    char32_t small;
    char32_t capital;
    char32_t unshifted; // what the key types on the Latin layout
    char32_t shifted;   // with Shift: the capital Latin letter, or the shifted punctuation
};

constexpr std::array<Key, 33> kRussianKeys{{
    {U'й', U'Й', U'q', U'Q'}, {U'ц', U'Ц', U'w', U'W'},  {U'у', U'У', U'e', U'E'},
    {U'к', U'К', U'r', U'R'}, {U'е', U'Е', U't', U'T'},  {U'н', U'Н', U'y', U'Y'},
    {U'г', U'Г', U'u', U'U'}, {U'ш', U'Ш', U'i', U'I'},  {U'щ', U'Щ', U'o', U'O'},
    {U'з', U'З', U'p', U'P'}, {U'х', U'Х', U'[', U'{'},  {U'ъ', U'Ъ', U']', U'}'},
    {U'ф', U'Ф', U'a', U'A'}, {U'ы', U'Ы', U's', U'S'},  {U'в', U'В', U'd', U'D'},
    {U'а', U'А', U'f', U'F'}, {U'п', U'П', U'g', U'G'},  {U'р', U'Р', U'h', U'H'},
    {U'о', U'О', U'j', U'J'}, {U'л', U'Л', U'k', U'K'},  {U'д', U'Д', U'l', U'L'},
    {U'ж', U'Ж', U';', U':'}, {U'э', U'Э', U'\'', U'"'}, {U'я', U'Я', U'z', U'Z'},
    {U'ч', U'Ч', U'x', U'X'}, {U'с', U'С', U'c', U'C'},  {U'м', U'М', U'v', U'V'},
    {U'и', U'И', U'b', U'B'}, {U'т', U'Т', U'n', U'N'},  {U'ь', U'Ь', U'm', U'M'},
    {U'б', U'Б', U',', U'<'}, {U'ю', U'Ю', U'.', U'>'},  {U'ё', U'Ё', U'`', U'~'},
}};

// Cyrillic and Latin letters drawn alike, both ways.
constexpr std::array<std::pair<char32_t, char32_t>, 18> kLookalikes{{
    {U'А', U'A'},
    {U'В', U'B'},
    {U'Е', U'E'},
    {U'К', U'K'},
    {U'М', U'M'},
    {U'Н', U'H'},
    {U'О', U'O'},
    {U'Р', U'P'},
    {U'С', U'C'},
    {U'Т', U'T'},
    {U'Х', U'X'},
    {U'а', U'a'},
    {U'е', U'e'},
    {U'о', U'o'},
    {U'р', U'p'},
    {U'с', U'c'},
    {U'у', U'y'},
    {U'х', U'x'},
}};

using CharacterMap = std::unordered_map<char32_t, char32_t>;

void addBothWays(CharacterMap& map, char32_t one, char32_t other)
{
    map.emplace(one, other);
    map.emplace(other, one);
}

const CharacterMap& otherLayoutMap()
{
    static const CharacterMap map = [] {
        CharacterMap built;
        for (const Key& key : kRussianKeys) {
            addBothWays(built, key.small, key.unshifted);
            addBothWays(built, key.capital, key.shifted);
        }
        return built;
    }();
    return map;
}

const CharacterMap& lookalikeMap()
{
    static const CharacterMap map = [] {
        CharacterMap built;
        for (const auto& [cyrillic, latin] : kLookalikes)
            addBothWays(built, cyrillic, latin);
        return built;
    }();
    return map;
}

char32_t find(const CharacterMap& map, char32_t c)
{
    const auto found = map.find(c);
    return found == map.end() ? 0 : found->second;
}

} // namespace

char32_t onOtherLayout(char32_t c)
{
    return find(otherLayoutMap(), c);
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
    return find(lookalikeMap(), c);
}

} // namespace accuracy
