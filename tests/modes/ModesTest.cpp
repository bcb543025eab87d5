#include "modes/Modes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using viralon::modes::kModes;
using viralon::modes::Mode;

class EveryMode : public ::testing::TestWithParam<const Mode*>
{
};

// A row with both would convert by whichever the reader looks at first; a row with neither
// would crash the first user who names it.
TEST_P(EveryMode, convertsByRulesOrByARepairNotBoth)
{
    const Mode& mode = *GetParam();
    EXPECT_NE(mode.rules == nullptr, mode.repair == nullptr) << mode.name;
}

// Every row's function runs on a text of both scripts and keeps what no rule names.
TEST_P(EveryMode, convertsAndKeepsWhatNoRuleNames)
{
    const std::string converted = viralon::modes::convert(*GetParam(), "Привет, world! 42\n");
    EXPECT_FALSE(converted.empty());
    EXPECT_NE(converted.find("42\n"), std::string::npos) << converted;
}

TEST(Modes, namesAreUniqueAndEveryNameIsFound)
{
    std::set<std::string_view> names;
    for (const Mode& mode : kModes) {
        EXPECT_TRUE(names.insert(mode.name).second) << mode.name << " is named twice";
        EXPECT_EQ(viralon::modes::modeNamed(mode.name), &mode);
    }
    EXPECT_EQ(viralon::modes::modeNamed("to-klingon"), nullptr);
}

std::vector<const Mode*> allModes()
{
    std::vector<const Mode*> modes;
    for (const Mode& mode : kModes)
        modes.push_back(&mode);
    return modes;
}

std::string nameOf(const ::testing::TestParamInfo<const Mode*>& info)
{
    std::string name(info.param->name);
    std::erase(name, '-');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryMode, ::testing::ValuesIn(allModes()), nameOf);

} // namespace
