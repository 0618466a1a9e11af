#pragma once

#include <QPushButton>

// A flat, skinned push button that keeps a pressed (down) state the way a group of speed buttons does:
//   - GroupIndex 0: the button never stays down; a click only clicks.
//   - GroupIndex other than 0: a click presses it; a click on a pressed button releases it only when
//     AllowAllUp is set, otherwise it stays down.
// Down is shown as the checked state, so the skin's ":checked" rules draw it. The button takes no
// keyboard focus. User-interface thread only.
class TSkinSpeedButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TSkinSpeedButton(QWidget* parent = nullptr);

    int GroupIndex() const { return FGroupIndex; }
    // Index 0 also releases the button.
    void SetGroupIndex(int groupIndex);

    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool allowAllUp) { FAllowAllUp = allowAllUp; }

    bool Down() const { return isChecked(); }
    // Ignored (the button stays up) while GroupIndex is 0.
    void SetDown(bool down);

    // GroupIndex and Down in one step.
    void SetState(int groupIndex, bool down);

protected:
    void nextCheckState() override;

private:
    int FGroupIndex = 0;
    bool FAllowAllUp = false;
};
