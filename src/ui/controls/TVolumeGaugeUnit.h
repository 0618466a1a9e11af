#pragma once

#include <QProgressBar>

// A gauge whose value setter reports every request that differs from the current value (OnChange),
// even when clamping into its range leaves the shown value as it was.
class TEventGauge : public QProgressBar
{
    Q_OBJECT
public:
    explicit TEventGauge(QWidget* owner);

    int Value() const { return value(); }
    // Ignores the current value; otherwise clamps into minimum..maximum, shows it and raises OnChange.
    void SetGaugeValue(int value);

signals:
    void OnChange(TEventGauge* sender);
};

// The volume control: values 0..160, where 130 is full volume and above it the sound is amplified up
// to MaxVolume. A press or a drag that starts below full volume stops at full volume (Boundary) until
// the pointer comes back to it or below; the wheel (2 per step) passes it freely. The pointer entering
// the gauge gives it the focus so that the wheel reaches it.
class TVolumeGauge : public TEventGauge
{
    Q_OBJECT
public:
    explicit TVolumeGauge(QWidget* owner);

    // The start-up value, capped at full volume.
    void InitValue(int value);
    // Writes through the boundary rule.
    void SetValue(int value);
    // The volume factor: 0.0..1.0 up to full volume, then up to MaxVolume at 160.
    double Volume() const;
    // The value whose factor is nearest to Volume, within 0..160.
    int ValueOfVolume(double volume) const;
    // The value for a pointer position inside the gauge (2 pixels of edge, 83 of travel).
    static int ValueAt(int x);

    const int Boundary = 130;
    const double MaxVolume = 4.0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool IsMouseDown = false;
    bool IsMoving = false;
    bool IsStuckToBoundary = false;
    int ValueOnMouseDown = 0;
    int XOnMouseDown = 0;
};
