#include "ui/LumetraUiUtils.h"

#include <ostream>

#include <gtest/gtest.h>

#include "support/TCaseName.h"

namespace {

struct TPlaceCase
{
    const char* Name;
    QRect Window;
    QRect WorkArea;
    QRect Expected;
};

void PrintTo(const TPlaceCase& placeCase, std::ostream* out)
{
    *out << placeCase.Name;
}

class WindowPlace : public ::testing::TestWithParam<TPlaceCase>
{
};

// A work area that does not start at the screen's origin (a panel on the left and at the top).
const QRect KWorkArea(40, 30, 1000, 700);

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPlace,
    ::testing::Values(
        TPlaceCase{"Inside", QRect(100, 100, 373, 514), KWorkArea, QRect(100, 100, 373, 514)},
        TPlaceCase{"FillsTheBottomRightCornerExactly", QRect(667, 216, 373, 514), KWorkArea,
                   QRect(667, 216, 373, 514)},
        TPlaceCase{"OnePixelPastTheRight", QRect(668, 100, 373, 514), KWorkArea, QRect(667, 216, 373, 514)},
        TPlaceCase{"OnePixelPastTheBottom", QRect(100, 217, 373, 514), KWorkArea, QRect(667, 216, 373, 514)},
        TPlaceCase{"UnderTheLeftPanel", QRect(39, 100, 373, 514), KWorkArea, QRect(667, 216, 373, 514)},
        TPlaceCase{"UnderTheTopPanel", QRect(100, 29, 373, 300), KWorkArea, QRect(667, 430, 373, 300)},
        TPlaceCase{"HalfOffTheScreen", QRect(900, 500, 373, 514), KWorkArea, QRect(667, 216, 373, 514)},
        TPlaceCase{"FarAwayOnAScreenThatIsGone", QRect(-3000, 5000, 373, 400), KWorkArea,
                   QRect(667, 330, 373, 400)}),
    TCaseName());

// A window with every corner inside the work area stays; otherwise it goes to the bottom-right corner
// with its size.
TEST_P(WindowPlace, AWindowWithACornerOutsideTheWorkAreaGoesToItsBottomRight)
{
    EXPECT_EQ(KeepWindowInWorkArea(GetParam().Window, GetParam().WorkArea), GetParam().Expected);
}

} // namespace
