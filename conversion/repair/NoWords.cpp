#include "conversion/repair/NoWords.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace viralon::repair {

namespace {

// The bytes that can start a mark of something that is no word.
constexpr std::array<bool, 256> kMarkStarts = [] {
    std::array<bool, 256> starts{};
    for (const unsigned char c : std::string_view("0123456789:/\\-=_@w"))
        starts[c] = true;
    return starts;
}();

// Signs that prose does not put on its words, code and formulas do.
bool hasCodeSigns(std::string_view piece)
{
    return piece.find_first_of("=+*&|%#$^\\") != std::string_view::npos;
}

// ":D", ";-)", "=P", "B-)": a face, not a word.
bool isEmoticon(std::string_view piece)
{
    if (piece.find("-)") != std::string_view::npos || piece.find("-(") != std::string_view::npos)
        return true;
    if (piece.size() > 4 || piece.find_first_of(":;=") == std::string_view::npos)
        return false;
    // The letters faces are drawn with: ";t" is "же" typed on the wrong layout, not a face.
    static constexpr std::string_view kFaceLetters = "DPpOoXxSsbcC";
    int letters = 0;
    for (const char c : piece) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            if (kFaceLetters.find(c) == std::string_view::npos)
                return false;
            ++letters;
        }
    }
    return letters <= 1;
}

// A piece with no letters that is code or a formula, not prose: "==", "<<", "?", "{}".
bool isCodeSigns(std::string_view piece)
{
    for (const char c : piece) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return piece.find_first_of("=+*/\\<>&|!?%^~()[]{}#$@;:") != std::string_view::npos;
}

// "f(x,", "`ls`", "[i]": a call, inline code, an index.
bool isCode(std::string_view piece)
{
    const auto open = piece.find('(');
    if (open != std::string_view::npos && open > 0 &&
        std::isalpha(static_cast<unsigned char>(piece[open - 1])))
        return true;
    if (piece.size() > 2 && piece.front() == '`' && piece.back() == '`')
        return true;
    return piece.size() <= 4 && piece.front() == '[' && piece.find(']') != std::string_view::npos;
}

// "(C)", "(R)", "(a)": a sign or a list's label, not a word.
bool isBracketedLetter(std::string_view piece)
{
    return piece.size() >= 3 && piece[0] == '(' &&
           std::isalpha(static_cast<unsigned char>(piece[1])) && piece[2] == ')';
}

// The bytes of the signs that the checks below look for: a piece without any of them (most
// words) needs none of those checks.
constexpr std::array<bool, 256> kSigns = [] {
    std::array<bool, 256> signs{};
    for (const unsigned char c : std::string_view("0123456789:;/\\-=_@w+*&|%#$^()`[-"))
        signs[c] = true;
    return signs;
}();

} // namespace

bool isNoWord(std::string_view piece)
{
    if (std::none_of(piece.begin(), piece.end(),
                     [](char c) { return kSigns[static_cast<unsigned char>(c)]; }))
        return false;
    if (hasCodeSigns(piece) || isEmoticon(piece) || isCode(piece) || isBracketedLetter(piece))
        return true;
    // One look for the bytes that can start a mark; the marks themselves only where one is.
    std::size_t sign = 0;
    while (sign < piece.size() && !kMarkStarts[static_cast<unsigned char>(piece[sign])])
        ++sign;
    if (sign == piece.size())
        return false;
    static constexpr std::array kMarks{"://", "www.", "::", "->", "=>", "==", "_", "@"};
    for (const char* mark : kMarks) {
        if (piece.find(mark, sign) != std::string_view::npos)
            return true;
    }
    if (piece.find_first_of("0123456789", sign) != std::string_view::npos)
        return true;
    const auto slash = piece.find_first_of("/\\", sign);
    return slash != std::string_view::npos && slash + 1 < piece.size();
}

bool isCodeLike(const Piece& piece)
{
    // ".." alone is the folder above ("cd .."); prose has its dots on words, and three.
    return isCodeSigns(piece.text) || hasCodeSigns(piece.text) || isCode(piece.text) ||
           piece.text == "..";
}

} // namespace viralon::repair
