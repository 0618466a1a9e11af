#include "ui/windows/TOwnerDrawPageControlUnit.h"

#include <numeric>
#include <ostream>

#include <gtest/gtest.h>

#include "support/TCaseName.h"

namespace {

struct TFitCase
{
    const char* Name;
    QList<int> Wanted;
    QList<int> Minimum;
    int Available;
    QList<int> Expected;
};

void PrintTo(const TFitCase& fitCase, std::ostream* out)
{
    *out << fitCase.Name;
}

class TabWidths : public ::testing::TestWithParam<TFitCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Cases, TabWidths,
    ::testing::Values(
        TFitCase{"AllFitAsWanted", {74, 74, 91, 74, 56}, {50, 50, 60, 40, 30}, 373, {74, 74, 91, 74, 56}},
        TFitCase{"ACaptionWiderThanWantedWidensItsTab", {60, 60}, {70, 40}, 200, {70, 60}},
        // 86 + 91 + 91 + 74 + 56 = 398 for 373: the 25 pixels come from the room above
        // the minimums (0, 0, 12, 13, 21 = 46), in proportion.
        TFitCase{"TooWideGiveUpRoomInProportion",
                 {74, 74, 91, 74, 56},
                 {86, 91, 79, 61, 35},
                 373,
                 {86, 91, 85, 67, 44}},
        TFitCase{"NoRoomLeftStaysAtTheMinimums", {10, 10}, {100, 120}, 150, {100, 120}},
        TFitCase{"NoTabs", {}, {}, 373, {}}),
    TCaseName());

// Tabs keep their wanted widths while they fit, never fall below their captions, and share a
// shortage by the room each has.
TEST_P(TabWidths, FitTheAvailableWidthWithoutCuttingCaptions)
{
    const QList<int> widths = FitTabWidths(GetParam().Wanted, GetParam().Minimum, GetParam().Available);
    EXPECT_EQ(widths, GetParam().Expected);
    for (qsizetype index = 0; index < widths.size(); ++index)
        EXPECT_GE(widths[index], GetParam().Minimum[index]);
}

} // namespace
