/*
 * Tests the skin fonts after InstallFontSubstitutes. Each named family must resolve to an
 * installed free font, and point sizes must become pixel sizes at 96 dpi. The texts of both
 * built-in languages must also fit the widths and heights the windows give them. All measurements
 * use QFontMetrics on the fonts that SkinFont (points) and SkinPixelFont (pixels) return.
 */
#include "platform/skin/TSkinFonts.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

namespace {

class TSkinFonts : public ::testing::Test
{
protected:
    // Runs before each test so the substitutes are in place before any font is resolved.
    void SetUp() override { InstallFontSubstitutes(); }
};

TEST_F(TSkinFonts, NamedFamiliesResolveToTheInstalledFreeFonts)
{
    const struct
    {
        const char* Named;
        const char* Installed;
    } cases[] = {
        {KSegoeUIFontFamily, "Open Sans"},
        {KArialFontFamily, "Liberation Sans"},
        {KTahomaFontFamily, "DejaVu Sans Condensed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QFontInfo(SkinFont(QString::fromLatin1(c.Named), 10)).family(), QString::fromLatin1(c.Installed))
            << c.Named;
}

TEST_F(TSkinFonts, PointSizesAreMeantAtNinetySixDotsPerInch)
{
    const struct
    {
        int Points;
        int Pixels;
    } cases[] = {{12, 16}, {10, 13}, {9, 12}, {8, 11}};
    for (const auto& c : cases)
        EXPECT_EQ(SkinFont(QString::fromLatin1(KSegoeUIFontFamily), c.Points).pixelSize(), c.Pixels) << c.Points;
}

// Texts of both built-in languages in the boxes the windows give them.
struct TFitCase
{
    const char* Where;
    const char* Family;
    int Pixels;
    const char* Russian;
    const char* English;
    int MaxWidth;
};

TEST_F(TSkinFonts, TextsFitTheirBoxesInBothLanguages)
{
    const TFitCase cases[] = {
        {"editor label above its 304-wide edit", KArialFontFamily, 11, "Введите название станции",
         "Enter the station's name", 304},
        {"editor label above its 304-wide edit", KArialFontFamily, 11, "Введите URL аудиопотока",
         "Enter the audio stream URL", 304},
        {"update window label 424", KArialFontFamily, 14, "База станций устарела, нажмите OK для обновления",
         "The station list is out of date. Press OK to update it", 424},
        // Buttons of the common skin: 11-pixel text, 1-pixel border and 4-pixel padding on each side.
        {"settings button 75", KSegoeUIFontFamily, 11, "Применить", "Apply", 75 - 2 * 5},
        {"settings button 75", KSegoeUIFontFamily, 11, "Закрыть", "Close", 75 - 2 * 5},
        {"editor button 56", KSegoeUIFontFamily, 11, "Отмена", "Cancel", 56 - 2 * 5},
        {"row timer", KSegoeUIFontFamily, 13, "00:00", "00:00", 40},
    };
    for (const TFitCase& c : cases) {
        // Widths are measured as horizontal advance, the distance the pen moves, for each
        // language's text in turn.
        const QFontMetrics metrics(SkinPixelFont(QString::fromLatin1(c.Family), c.Pixels));
        for (const char* text : {c.Russian, c.English})
            EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8(text)), c.MaxWidth) << c.Where << ": " << text;
    }
}

TEST_F(TSkinFonts, RowAndFilterBoxTextsFitTheirHeights)
{
    const QFontMetrics title(SkinFont(QString::fromLatin1(KSegoeUIFontFamily), 12));
    const QFontMetrics info(SkinFont(QString::fromLatin1(KArialFontFamily), 8));
    // A row is 45 high: the title at top 1, the info line 4 below it.
    EXPECT_LE(1 + title.height() + 4 + info.height(), 45);
    // Filter boxes and the title edit are 19 high with a 1-pixel border.
    EXPECT_LE(QFontMetrics(SkinPixelFont(QString::fromLatin1(KArialFontFamily), 11)).height(), 17);
}

} // namespace
