#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace accuracy {

// Texts are measured as code points: re-typing a word on the other layout changes its
// characters one for one, so a word keeps its place in characters while its bytes move.
using Text = std::u32string;

// Bytes that are no UTF-8 become code points of their own, so that encode gives them back.
Text decode(std::string_view utf8);
std::string encode(std::u32string_view text);

std::string readFile(const std::string& path);

enum class Script
{
    None,
    Cyrillic,
    Latin
};

Script scriptOf(char32_t c);
bool isBlank(char32_t c);

struct Span
{
    std::size_t start = 0;
    std::size_t length = 0;

    std::size_t end() const { return start + length; }
};

// A maximal run of letters of one script.
struct Word : Span
{
    Script script = Script::None;
};

std::vector<Word> findWords(std::u32string_view text);

// The stretches between blanks: a repair keeps the blanks where they are, so these line up
// between its input and its output even where it gets a word wrong.
std::vector<Span> findPieces(std::u32string_view text);

// A number with its thousands grouped: 100,000.
std::string grouped(std::size_t number);

} // namespace accuracy
