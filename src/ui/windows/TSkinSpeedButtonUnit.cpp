#include "ui/windows/TSkinSpeedButtonUnit.h"

TSkinSpeedButton::TSkinSpeedButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
}

void TSkinSpeedButton::SetGroupIndex(int groupIndex)
{
    FGroupIndex = groupIndex;
    setCheckable(groupIndex != 0);
    if (groupIndex == 0)
        setChecked(false);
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
