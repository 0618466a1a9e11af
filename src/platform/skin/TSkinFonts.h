#pragma once

#include <QFont>
#include <QString>

// The fonts the windows name and the free fonts that stand in for them:
//   "Segoe UI" -> "Open Sans" (fonts-open-sans: the closest free humanist sans with Cyrillic)
//   "Arial"    -> "Liberation Sans" (fonts-liberation2: the same metrics as Arial)
//   "Tahoma"   -> "DejaVu Sans Condensed" (fonts-dejavu-extra: Tahoma is a narrowed Verdana, as this
//                 is a narrowed DejaVu Sans)
// Installed as Qt font substitutes by InstallFontSubstitutes, so QFont("Segoe UI") finds Open Sans
// without any fontconfig set-up.
inline constexpr char KSegoeUIFontFamily[] = "Segoe UI";
inline constexpr char KArialFontFamily[] = "Arial";
inline constexpr char KTahomaFontFamily[] = "Tahoma";

// Installs the substitutes above. Idempotent; TSkin::Initialize calls it.
void InstallFontSubstitutes();

// The font of the named family at a size given in points, as the windows' layouts mean it: at 96
// dots per inch, so the pixel height is points x 96 / 72 rounded to the nearest (12 pt -> 16 px,
// 10 pt -> 13 px, 8 pt -> 11 px) whatever the screen's resolution.
QFont SkinFont(const QString& family, int points);

// The font of the named family with the given pixel height.
QFont SkinPixelFont(const QString& family, int pixels);
