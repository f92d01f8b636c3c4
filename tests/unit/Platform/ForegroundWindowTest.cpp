// The window whose title a capture takes as its caption: the one the user worked in last that is
// not one of the program's own.

#include "Platform/X11Windows.h"

#include <gtest/gtest.h>

#include <ostream>

namespace grabwire {
namespace {

struct TForegroundCase {
    const char* Name;
    uint32_t Active;
    QList<TClientWindow> Stacked; // top-most first
    uint32_t Expected;
};

void PrintTo(const TForegroundCase& ACase, std::ostream* AStream)
{
    *AStream << ACase.Name;
}

// Windows 1 and 2 are the program's own.
const QSet<uint32_t> kOwn{1, 2};

class ForegroundWindowTest : public ::testing::TestWithParam<TForegroundCase> { };

TEST_P(ForegroundWindowTest, LastForeignWindow_Should_SkipTheProgramsOwnWindows)
{
    EXPECT_EQ(LastForeignWindow(GetParam().Active, GetParam().Stacked, kOwn), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForegroundWindowTest,
    ::testing::Values(
        TForegroundCase{"AnotherProgramIsActive", 7, {{1, true, true}, {7, true, true}}, 7},
        TForegroundCase{"OursIsActive_TheNextOneDown",
                        1,
                        {{1, true, true}, {2, true, true}, {8, true, true}, {7, true, true}},
                        8},
        TForegroundCase{"MinimizedAndPanelsAreSkipped",
                        2,
                        {{2, true, true}, {9, true, false}, {8, false, true}, {7, true, true}},
                        7},
        TForegroundCase{"NoneActive_TheTopMostOther", 0, {{1, true, true}, {7, true, true}}, 7},
        TForegroundCase{"OnlyOurs_Nothing", 1, {{1, true, true}, {2, true, true}}, 0}),
    [](const ::testing::TestParamInfo<TForegroundCase>& AInfo) { return AInfo.param.Name; });

} // namespace
} // namespace grabwire
