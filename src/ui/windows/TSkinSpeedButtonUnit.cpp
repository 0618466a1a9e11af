#include "ui/windows/TSkinSpeedButtonUnit.h"

TSkinSpeedButton::TSkinSpeedButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
}

void TSkinSpeedButton::SetGroupIndex(int groupIndex)
{
    FGroupIndex = groupIndex;
    const bool wasDown = isChecked();
    // Qt releases a button that stops being checkable without repainting it: the picture would stay down.
    setCheckable(groupIndex != 0);
    if (wasDown && !isChecked())
        update();
}

void TSkinSpeedButton::SetDown(bool down)
{
    if (FGroupIndex != 0)
        setChecked(down);
}

void TSkinSpeedButton::SetState(int groupIndex, bool down)
{
    SetGroupIndex(groupIndex);
    SetDown(down);
}

void TSkinSpeedButton::nextCheckState()
{
    if (FGroupIndex == 0)
        return;
    if (isChecked() && !FAllowAllUp)
        return;
    setChecked(!isChecked());
}
