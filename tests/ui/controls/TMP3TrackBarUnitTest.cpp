#include "ui/controls/TMP3TrackBarUnit.h"

#include <optional>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "support/TCaseName.h"

namespace {

// What a person does with a mouse button on the bar: press at one place, maybe move, release at another.
struct TGesture
{
    const char* Name;
    Qt::MouseButton Button;
    double PressAt; // fraction of the bar's width
    std::optional<double> MoveTo;
    double ReleaseAt;
    // The value reported at the release; nothing when none is reported.
    std::optional<int> Reported;
};

void PrintTo(const TGesture& gesture, std::ostream* out)
{
    *out << gesture.Name;
}

class TMP3TrackBarTest : public ::testing::TestWithParam<TGesture>
{
};

// The bar (0 to 100, at 40) changes its value only when the left button is let go, to the value under
// the pointer then, and reports it once; other buttons change nothing.
TEST_P(TMP3TrackBarTest, ValueChangesWhenTheLeftButtonIsReleased)
{
    const TGesture& gesture = GetParam();
    QWidget window;
    auto* bar = new TMP3TrackBar(&window);
    bar->setGeometry(10, 10, 300, 12);
    bar->setRange(0, 100);
    bar->setValue(40);
    window.show();
    QSignalSpy reported(bar, &QSlider::valueChanged);
    auto at = [bar](double fraction) {
        return QPoint(static_cast<int>(fraction * (bar->width() - 1)), bar->height() / 2);
    };

    QTest::mousePress(bar, gesture.Button, {}, at(gesture.PressAt));
    EXPECT_EQ(bar->value(), 40);
    if (gesture.MoveTo) {
        QTest::mouseMove(bar, at(*gesture.MoveTo));
        EXPECT_EQ(bar->value(), 40);
        if (gesture.Button == Qt::LeftButton) {
            EXPECT_EQ(bar->sliderPosition(), bar->ValueAt(at(*gesture.MoveTo).x())) << "the handle follows";
        }
    }
    QTest::mouseRelease(bar, gesture.Button, {}, at(gesture.ReleaseAt));
    EXPECT_FALSE(bar->IsDragging());
    if (gesture.Reported) {
        ASSERT_EQ(reported.count(), 1);
        EXPECT_EQ(reported.first().first().toInt(), *gesture.Reported);
        EXPECT_EQ(bar->value(), *gesture.Reported);
    } else {
        EXPECT_EQ(reported.count(), 0);
        EXPECT_EQ(bar->value(), 40);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, TMP3TrackBarTest,
    ::testing::Values(TGesture{"ClickAtTheRightEnd", Qt::LeftButton, 1.0, std::nullopt, 1.0, 100},
                      TGesture{"ClickAtTheLeftEnd", Qt::LeftButton, 0.0, std::nullopt, 0.0, 0},
                      TGesture{"DragFromTheLeftToTheRightEnd", Qt::LeftButton, 0.0, 0.5, 1.0, 100},
                      TGesture{"DragBackToTheStart", Qt::LeftButton, 1.0, 0.0, 0.0, 0},
                      TGesture{"RightClick", Qt::RightButton, 1.0, std::nullopt, 1.0, std::nullopt},
                      TGesture{"RightDrag", Qt::RightButton, 0.0, 0.5, 1.0, std::nullopt},
                      TGesture{"MiddleClick", Qt::MiddleButton, 0.0, std::nullopt, 0.0, std::nullopt}),
    TCaseName());

// Positions along the bar map to values in order, from the minimum at the left end to the maximum at
// the right end, the middle in the middle.
TEST(TMP3TrackBar, PositionsMapOntoTheRange)
{
    TMP3TrackBar bar;
    bar.resize(301, 12);
    bar.setRange(0, 59);
    bar.show();
    EXPECT_EQ(bar.ValueAt(-20), 0);
    EXPECT_EQ(bar.ValueAt(0), 0);
    EXPECT_NEAR(bar.ValueAt(150), 29.5, 1);
    EXPECT_EQ(bar.ValueAt(300), 59);
    EXPECT_EQ(bar.ValueAt(400), 59);
    int previous = 0;
    for (int x = 0; x <= 300; ++x) {
        EXPECT_GE(bar.ValueAt(x), previous) << x;
        previous = bar.ValueAt(x);
    }
}

} // namespace
