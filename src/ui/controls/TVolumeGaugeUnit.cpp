/*
 * Implements a progress bar that reports value requests and, on top of it, the volume gauge.
 * Presses and drags turn an x position into a value with ValueAt and pass it through SetValue,
 * which can hold a drag that began below Boundary at Boundary. The wheel calls SetGaugeValue
 * directly and so skips that rule. Volume and ValueOfVolume convert between the value and a factor
 * that is linear on each side of Boundary.
 */
#include "ui/controls/TVolumeGaugeUnit.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QWheelEvent>

#include "platform/skin/TSkinDataName.h"

namespace {

constexpr int KMaximum = 160;
constexpr int KLeftEdge = 2;
constexpr int KTravel = 83;
constexpr int KWheelStep = 2;

} // namespace

TEventGauge::TEventGauge(QWidget* owner) : QProgressBar(owner)
{
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
}

void TEventGauge::SetGaugeValue(int value)
{
    if (value == this->value())
        return;
    // A request that clamps back to the current value, such as 170 at 160, still raises OnChange.
    setValue(std::clamp(value, minimum(), maximum()));
    emit OnChange(this);
}

TVolumeGauge::TVolumeGauge(QWidget* owner) : TEventGauge(owner)
{
    setRange(0, KMaximum);
    setFocusPolicy(Qt::StrongFocus);
    SetSkinDataName(this, QStringLiteral("volume_gauge"));
}

int TVolumeGauge::ValueAt(int x)
{
    return static_cast<int>(std::nearbyint(static_cast<double>(x - KLeftEdge) / KTravel * KMaximum));
}

void TVolumeGauge::InitValue(int value)
{
    SetValue(std::min(value, Boundary));
}

void TVolumeGauge::SetValue(int value)
{
    int taken = value;
    // Example: a press at 100 dragged to 150 takes 130 and sticks; dragging back to 120 unsticks
    // it, and a further drag to 150 then passes.
    if (value <= Boundary || (IsMoving && !IsStuckToBoundary)) {
        IsStuckToBoundary = false;
    } else if (ValueOnMouseDown < Boundary) {
        taken = Boundary;
        IsStuckToBoundary = true;
    }
    SetGaugeValue(taken);
}

double TVolumeGauge::Volume() const
{
    const int v = Value();
    if (v <= Boundary)
        return static_cast<double>(v) / Boundary;
    // Example: 145 gives 15 / 30 * 3 + 1 = 2.5.
    return static_cast<double>(v - Boundary) / (KMaximum - Boundary) * (MaxVolume - 1) + 1;
}

int TVolumeGauge::ValueOfVolume(double volume) const
{
    const double value =
        volume <= 1 ? volume * Boundary : Boundary + (volume - 1) / (MaxVolume - 1) * (KMaximum - Boundary);
    return std::clamp(static_cast<int>(std::lround(value)), 0, KMaximum);
}

void TVolumeGauge::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int x = static_cast<int>(event->position().x());
    IsMouseDown = true;
    // Recorded before SetValue, which judges the press by the value the gauge had when it started.
    ValueOnMouseDown = Value();
    XOnMouseDown = x;
    IsStuckToBoundary = false;
    SetValue(ValueAt(x));
}

void TVolumeGauge::mouseMoveEvent(QMouseEvent* event)
{
    const int x = static_cast<int>(event->position().x());
    if (!IsMouseDown || x == XOnMouseDown)
        return;
    // Set only for this call, so SetValue can tell a drag from a press.
    IsMoving = true;
    SetValue(ValueAt(x));
    IsMoving = false;
    update();
}

void TVolumeGauge::mouseReleaseEvent(QMouseEvent*)
{
    IsMouseDown = false;
}

void TVolumeGauge::enterEvent(QEnterEvent* event)
{
    TEventGauge::enterEvent(event);
    setFocus(Qt::MouseFocusReason);
}

void TVolumeGauge::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (!rect().contains(event->position().toPoint()))
        return;
    SetGaugeValue(Value() + (event->angleDelta().y() > 0 ? KWheelStep : -KWheelStep));
}
