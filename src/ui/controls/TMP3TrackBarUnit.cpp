#include "ui/controls/TMP3TrackBarUnit.h"

#include <algorithm>

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

TMP3TrackBar::TMP3TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setTracking(false);
    setFocusPolicy(Qt::NoFocus);
}

int TMP3TrackBar::ValueAt(int x) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The handle's centre follows the pointer; it travels the groove less its own width.
    const int span = groove.width() - handle.width();
    const int offset = x - groove.x() - handle.width() / 2;
    return QStyle::sliderValueFromPosition(minimum(), maximum(), offset, std::max(span, 1),
                                           option.upsideDown);
}

void TMP3TrackBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || maximum() <= minimum()) {
        event->accept(); // the row under the bar does not take it either
        return;
    }
    setSliderDown(true);
    setSliderPosition(ValueAt(event->position().toPoint().x()));
    event->accept();
}

void TMP3TrackBar::mouseMoveEvent(QMouseEvent* event)
{
    if (isSliderDown())
        setSliderPosition(ValueAt(event->position().toPoint().x()));
    event->accept();
}

void TMP3TrackBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isSliderDown()) {
        event->accept();
        return;
    }
    setSliderPosition(ValueAt(event->position().toPoint().x()));
    // Without tracking, letting the handle go turns its position into the value.
    setSliderDown(false);
    event->accept();
}
