/*
 * Registers Qt font substitutes for the family names the windows use, and builds fonts with a
 * fixed pixel size so that text size does not follow the screen's dots per inch.
 */
#include "platform/skin/TSkinFonts.h"

#include <cmath>

void InstallFontSubstitutes()
{
    // Qt uses a substitute when the named family is not installed.
    QFont::insertSubstitution(QString::fromLatin1(KSegoeUIFontFamily), QStringLiteral("Open Sans"));
    QFont::insertSubstitution(QString::fromLatin1(KArialFontFamily), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QString::fromLatin1(KTahomaFontFamily), QStringLiteral("DejaVu Sans Condensed"));
}

QFont SkinFont(const QString& family, int points)
{
    // For 9 points, 9 x 96 / 72 = 12 exactly; 11 points give 14.67, which rounds to 15.
    return SkinPixelFont(family, static_cast<int>(std::lround(points * 96.0 / 72.0)));
}

QFont SkinPixelFont(const QString& family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}
