/*
 * Tests a volume gauge whose values run from 0 to 160, with full volume at 130. Its factor is
 * value/130 up to 130, then rises linearly from 1 at 130 to 4 at 160; for example 145 gives (145 -
 * 130) / 30 * 3 + 1 = 2.5. Events are built by hand and sent straight to the gauge, so the gauge
 * is never shown. Each parameterised case replays press, move, release and wheel steps from a
 * start value and compares the final value and factor.
 */
#include "ui/controls/TVolumeGaugeUnit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include "support/TCaseName.h"

namespace {

// The pointer x that the ValueAt test maps to 160.
constexpr int KFarRight = 85; // the pointer position of value 160

enum TGesture
{
    gPress,
    gMove,
    gRelease,
    gWheel,
};

struct TStep
{
    TGesture Gesture;
    int Argument; // pointer x, or the wheel delta
};

struct TGaugeCase
{
    const char* Name;
    int Start;
    std::vector<TStep> Steps;
    int Value;
    double Volume;
};

void PrintTo(const TGaugeCase& gaugeCase, std::ostream* out)
{
    *out << gaugeCase.Name;
}

void Mouse(TVolumeGauge& gauge, QEvent::Type type, int x)
{
    // Press and release name the left button as their cause, and a move names none. The
    // held-buttons state is the state after the event, so it is empty only on release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(x, 5), gauge.mapToGlobal(QPointF(x, 5)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&gauge, &event);
}

void Apply(TVolumeGauge& gauge, const TStep& step)
{
    switch (step.Gesture) {
    case gPress:
        Mouse(gauge, QEvent::MouseButtonPress, step.Argument);
        break;
    case gMove:
        Mouse(gauge, QEvent::MouseMove, step.Argument);
        break;
    case gRelease:
        Mouse(gauge, QEvent::MouseButtonRelease, step.Argument);
        break;
    case gWheel: {
        // A delta of 120 is one standard wheel notch; the cases show one notch moving the value by
        // 2.
        QWheelEvent event(QPointF(10, 5), gauge.mapToGlobal(QPointF(10, 5)), {}, QPoint(0, step.Argument),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&gauge, &event);
        break;
    }
    }
}

class TGaugeRule : public ::testing::TestWithParam<TGaugeCase>
{
};

TEST_P(TGaugeRule, FullVolumeStopsAClickOrDragFromBelowButNotTheWheel)
{
    const TGaugeCase& c = GetParam();
    TVolumeGauge gauge(nullptr);
    gauge.resize(87, 14);
    gauge.SetGaugeValue(c.Start);
    int changes = 0;
    // Counts change signals; only cases that end with a wheel step check them, including the one
    // at the top where the value stays but a change is still reported.
    QObject::connect(&gauge, &TEventGauge::OnChange, [&] { ++changes; });
    for (const TStep& step : c.Steps)
        Apply(gauge, step);
    EXPECT_EQ(gauge.Value(), c.Value);
    EXPECT_DOUBLE_EQ(gauge.Volume(), c.Volume);
    if (!c.Steps.empty() && c.Steps.back().Gesture == gWheel) {
        EXPECT_GE(changes, 1);
    }
}

// A press at 85 aims at 160, but when the start is below 130 the value stops at full volume.
// Moving to 64 gives 120, below full volume, which lifts the stop so the next move to 86 reaches
// 160. A new press from below holds again, while a start at or above 130 is never held. The wheel
// crosses 130 freely in both directions.
INSTANTIATE_TEST_SUITE_P(
    Gestures, TGaugeRule,
    ::testing::Values(
        TGaugeCase{"ClickFarRightFromBelowStopsAtFullVolume", 100, {{gPress, KFarRight}}, 130, 1.0},
        TGaugeCase{"DraggingOnBeyondStaysAtFullVolume", 100, {{gPress, KFarRight}, {gMove, 90}}, 130, 1.0},
        TGaugeCase{"DraggingBackReleasesTheStop", 100, {{gPress, KFarRight}, {gMove, 64}}, 120, 120.0 / 130},
        TGaugeCase{"AfterTheReleaseDraggingIsFree", 100,
                   {{gPress, KFarRight}, {gMove, 64}, {gMove, KFarRight + 1}}, 160, 4.0},
        TGaugeCase{"ANewPressHoldsAgain", 100,
                   {{gPress, KFarRight}, {gRelease, KFarRight}, {gPress, 64}, {gPress, KFarRight}}, 130, 1.0},
        TGaugeCase{"ClickFromAboveFullVolumeIsFree", 140, {{gPress, KFarRight}}, 160, 4.0},
        TGaugeCase{"ClickFromFullVolumeIsFree", 130, {{gPress, KFarRight}}, 160, 4.0},
        TGaugeCase{"ClickAtTheLeftEdgeIsSilence", 100, {{gPress, 2}}, 0, 0.0},
        TGaugeCase{"MoveWithoutPressDoesNothing", 100, {{gMove, KFarRight}}, 100, 100.0 / 130},
        TGaugeCase{"WheelPassesFullVolumeUpwards", 129, {{gWheel, 120}}, 131, (131.0 - 130) / 30 * 3 + 1},
        TGaugeCase{"WheelPassesFullVolumeDownwards", 131, {{gWheel, -120}}, 129, 129.0 / 130},
        TGaugeCase{"WheelAtTheTopStaysAndStillReports", 160, {{gWheel, 120}}, 160, 4.0},
        TGaugeCase{"HalfOfFullVolume", 65, {}, 65, 0.5},
        TGaugeCase{"HalfWayToTheTop", 145, {}, 145, 2.5}),
    TCaseName());

TEST(TVolumeGauge, AStoredVolumeAboveFullVolumeStartsAtFullVolume)
{
    TVolumeGauge gauge(nullptr);
    // 150 lies above full volume and is brought down to 130 when loaded rather than kept as a
    // boosted value.
    gauge.InitValue(150);
    EXPECT_EQ(gauge.Value(), 130);
    EXPECT_DOUBLE_EQ(gauge.Volume(), 1.0);
}

TEST(TVolumeGauge, AMoveBackToWhereThePressWasIsNoMove)
{
    TVolumeGauge gauge(nullptr);
    gauge.SetGaugeValue(100);
    Apply(gauge, {gPress, KFarRight});
    Apply(gauge, {gMove, 64});
    // After dragging to 64, a move back to the press position 85 leaves the value at 120.
    Apply(gauge, {gMove, KFarRight});
    EXPECT_EQ(gauge.Value(), 120);
}

// A factor asked for from outside (the desktop's media controls) lands on the gauge value whose factor
// it is, and the gauge's own factor reads back the same.
TEST(TVolumeGauge, AFactorMapsBackOntoTheGauge)
{
    const struct
    {
        double Volume;
        int Value;
    } cases[] = {{0.0, 0}, {0.5, 65}, {1.0, 130}, {2.5, 145}, {4.0, 160}, {-1.0, 0}, {9.0, 160}, {0.504, 66}};
    TVolumeGauge gauge(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Volume);
        EXPECT_EQ(gauge.ValueOfVolume(c.Volume), c.Value);
    }
    // Round trip over all 161 values: each value's factor maps back to that same value.
    for (int value = 0; value <= 160; ++value) {
        gauge.SetGaugeValue(value);
        EXPECT_EQ(gauge.ValueOfVolume(gauge.Volume()), value);
    }
}

TEST(TVolumeGauge, PointerPositionsMapOntoTheRange)
{
    EXPECT_EQ(TVolumeGauge::ValueAt(2), 0);
    EXPECT_EQ(TVolumeGauge::ValueAt(85), 160);
    EXPECT_EQ(TVolumeGauge::ValueAt(64), 120);
    // A position left of 2 gives a value below 0; ValueAt does not clamp it.
    EXPECT_EQ(TVolumeGauge::ValueAt(0), -4);
}

} // namespace
