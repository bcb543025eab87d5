#pragma once

#include <string>
#include <vector>

namespace accuracy {

// Lines a layout repair must leave as they are wherever they stand: no words of either
// language, yet their letters and punctuation lie on keys of Russian letters, so a repair that
// judges them as words can wreck them.
struct UntouchableGroup
{
    std::string name;
    std::vector<std::string> lines;
};

std::vector<UntouchableGroup> untouchableGroups();

// Russian sentences to set each line in, before and after it: the words around a line must
// not talk the repair into swapping it.
struct Frame
{
    std::string before;
    std::string after;
};

const std::vector<Frame>& russianFrames();

} // namespace accuracy
