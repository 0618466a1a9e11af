#pragma once

#include <QSlider>

// The position bar of the recorded file that plays: a horizontal slider whose value changes only when
// the left button is released. A left press puts the handle under the pointer and the handle follows
// the pointer while the button is held, but valueChanged comes once, at the release, with the value
// under the pointer then (none when that is the value it had). Other buttons do nothing. While the
// handle is held (IsDragging), whoever feeds the bar with the playing position should leave it alone.
// User-interface thread only.
class TMP3TrackBar : public QSlider
{
    Q_OBJECT
public:
    explicit TMP3TrackBar(QWidget* parent = nullptr);

    bool IsDragging() const { return isSliderDown(); }
    // The value under a horizontal position of the bar, bounded by its range.
    int ValueAt(int x) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
