#pragma once

#include <QString>

class QWidget;

// The dynamic property that binds a control to its rules in the skins' style sheets: every rule of a
// skin selects its controls by it, for example QPushButton[skinData="play_button"].
inline constexpr char KSkinDataProperty[] = "skinData";

// Gives the control its skin-data name and, when the name differs from the one it had, re-polishes
// the control and every widget below it, so that the rules of the new name (including rules that
// select the control's children through it) take effect at once. Setting the same name again does
// nothing. An empty name takes the control out of every named rule. User-interface thread only.
void SetSkinDataName(QWidget* widget, const QString& name);

// The control's skin-data name; empty when it has none.
QString SkinDataName(const QWidget* widget);
