/*
 * Tests TSkin. Initialize and Load read the main and common skin files from a folder, fall back
 * per skin to the built-in sheet when a file is absent or damaged, and report which sheets came
 * from files and what went wrong. The common sheet is installed on the application, and
 * ApplyMainSkin puts the main sheet on a window. Controls then get their sizes, colours and fonts
 * from their skinData names. Two rule tests check that the built-in sheets cover every listed skin
 * data name and that every url() they use exists.
 */
#include "platform/skin/TSkin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWidget>

#include "platform/skin/TSkinDataName.h"
#include "platform/skin/TSkinFile.h"
#include "support/TTestFiles.h"

namespace {

class TSkinLoad : public ::testing::Test
{
protected:
    // TSkin keeps its loaded sheets between tests, so loading with no folder restores the built-in
    // skins and stops one test's file from leaking into the next.
    void TearDown() override { TSkin::Load(QString()); }

    void WriteSkinFile(TSkinKind kind, const QByteArray& bytes)
    {
        // SkinFileName gives each kind's file name inside the folder. The damaged-file test shows
        // that the common skin's file is 2.skn.
        ASSERT_TRUE(WriteTestFile(FFolder.filePath(TSkin::SkinFileName(kind)), bytes));
    }

    QTemporaryDir FFolder;
};

TEST_F(TSkinLoad, WithoutSkinFilesUsesTheBuiltInSkins)
{
    // The temporary folder is empty, so neither file exists, and a missing file is not counted as
    // a problem.
    const TSkinLoadReport report = TSkin::Initialize(*qApp, FFolder.path());
    EXPECT_FALSE(report.IsMainSkinFromFile);
    EXPECT_FALSE(report.IsCommonSkinFromFile);
    EXPECT_TRUE(report.Problems.isEmpty());
    for (TSkinKind kind : {TSkinKind::skMain, TSkinKind::skCommon}) {
        ASSERT_FALSE(TSkin::BuiltInStyleSheet(kind).isEmpty());
        EXPECT_EQ(TSkin::StyleSheet(kind), TSkin::BuiltInStyleSheet(kind));
        // The built-in sheets must pass the same checker that file sheets are held to.
        EXPECT_EQ(CheckStyleSheet(TSkin::BuiltInStyleSheet(kind)), QString());
    }
    // Initialize installs the common sheet on the application.
    EXPECT_EQ(qApp->styleSheet(), TSkin::BuiltInStyleSheet(TSkinKind::skCommon));
}

TEST_F(TSkinLoad, AValidSkinFileReplacesItsSkinOnly)
{
    // Equal min and max widths pin the button to 50 pixels whatever its content.
    WriteSkinFile(TSkinKind::skMain, "QPushButton[skinData=\"play_button\"] { min-width: 50px; max-width: 50px; border: none; padding: 0px; }");
    const TSkinLoadReport report = TSkin::Load(FFolder.path());
    EXPECT_TRUE(report.IsMainSkinFromFile);
    EXPECT_FALSE(report.IsCommonSkinFromFile);
    EXPECT_TRUE(TSkin::StyleSheet(TSkinKind::skMain).contains(QStringLiteral("50px")));
    EXPECT_EQ(TSkin::StyleSheet(TSkinKind::skCommon), TSkin::BuiltInStyleSheet(TSkinKind::skCommon));

    QWidget window;
    TSkin::ApplyMainSkin(&window);
    auto* button = new QPushButton(&window);
    SetSkinDataName(button, QStringLiteral("play_button"));
    button->adjustSize();
    // A width of 50 shows that the file's rule reached the button through the window's main sheet.
    EXPECT_EQ(button->width(), 50);
}

TEST_F(TSkinLoad, ADamagedSkinFileIsReportedAndTheBuiltInSkinUsed)
{
    // The block is never closed, so the file is refused. Exactly one problem is reported, naming
    // 2.skn, and both the skin and the application keep the built-in common sheet.
    WriteSkinFile(TSkinKind::skCommon, "QPushButton[skinData=\"button\"] { color: red;");
    const TSkinLoadReport report = TSkin::Load(FFolder.path());
    EXPECT_FALSE(report.IsCommonSkinFromFile);
    ASSERT_EQ(report.Problems.size(), 1);
    EXPECT_TRUE(report.Problems.first().contains(QStringLiteral("2.skn")));
    EXPECT_EQ(TSkin::StyleSheet(TSkinKind::skCommon), TSkin::BuiltInStyleSheet(TSkinKind::skCommon));
    EXPECT_EQ(qApp->styleSheet(), TSkin::BuiltInStyleSheet(TSkinKind::skCommon));
}

TEST_F(TSkinLoad, TheMainSkinSizesTheTransportButtons)
{
    TSkin::Load(QString());
    QWidget window;
    TSkin::ApplyMainSkin(&window);
    const struct
    {
        const char* Name;
        QSize Size;
    } cases[] = {{"play_button", {38, 31}}, {"stop_button", {38, 31}}, {"record_button", {38, 31}},
                 {"record_mode_button", {15, 31}}, {"makefavourite_button", {12, 11}}};
    for (const auto& c : cases) {
        auto* button = new QPushButton(&window);
        SetSkinDataName(button, QString::fromLatin1(c.Name));
        button->adjustSize();
        EXPECT_EQ(button->size(), c.Size) << c.Name;
    }
}

TEST_F(TSkinLoad, ControlsThatDrawThemselvesFindTheSkinsColourAndFontInTheirPalette)
{
    TSkin::Load(QString());
    QWidget window;
    TSkin::ApplyMainSkin(&window);
    auto* chooser = new QComboBox(&window);
    const struct
    {
        const char* Name;
        QColor Colour;
    } cases[] = {{"select_bitrate_combobox", QColor(0, 128, 0)},
                 {"select_bitrate_playing_combobox", QColor(0, 160, 0)},
                 {"select_bitrate_selected_combobox", QColor(40, 180, 60)}};
    for (const auto& c : cases) {
        SetSkinDataName(chooser, QString::fromLatin1(c.Name));
        // Both palette roles and the 11-pixel font must carry the skin's values for each name, so
        // code that paints from the palette and font gets them.
        EXPECT_EQ(chooser->palette().color(QPalette::ButtonText), c.Colour) << c.Name;
        EXPECT_EQ(chooser->palette().color(QPalette::Text), c.Colour) << c.Name;
        EXPECT_EQ(chooser->font().pixelSize(), 11) << c.Name;
    }
}

TEST_F(TSkinLoad, TheListsScrollBarKeepsItsArrowButtonsAndGrooveUnderTheCommonSkin)
{
    // The common sheet on the application and the main sheet on the window both apply to the bar.
    TSkin::Initialize(*qApp, QString());
    QWidget window;
    window.resize(40, 200);
    TSkin::ApplyMainSkin(&window);
    auto* bar = new QScrollBar(Qt::Vertical, &window);
    SetSkinDataName(bar, QStringLiteral("radio_scrollbar"));
    bar->setRange(0, 1000);
    // On the 12x200 bar, rows 1 and 198 fall in the top and bottom arrow buttons, and row 150
    // falls in the groove. Point (6, 5) lies inside the top button and must not be the button
    // colour, which shows that an arrow is drawn there.
    bar->setGeometry(0, 0, 12, 200);
    window.show();
    const QImage image = bar->grab().toImage();
    const QColor button(0x1b, 0x23, 0x26);
    const QColor groove(0x11, 0x17, 0x19);
    EXPECT_EQ(image.pixelColor(0, 1), button);
    EXPECT_EQ(image.pixelColor(0, 198), button);
    EXPECT_EQ(image.pixelColor(0, 150), groove);
    EXPECT_NE(image.pixelColor(6, 5), button) << "no arrow on the button";
}

TEST(TSkinRules, EverySkinDataNameHasARuleInItsSkin)
{
    // Index 0 holds the main skin's selectors and index 1 the common skin's. Each name is looked
    // up only in its own skin.
    QStringList selectors[2];
    selectors[0] = StyleSheetSelectors(TSkin::BuiltInStyleSheet(TSkinKind::skMain));
    selectors[1] = StyleSheetSelectors(TSkin::BuiltInStyleSheet(TSkinKind::skCommon));
    for (const TSkinDataNameInfo& info : SkinDataNames()) {
        // For example, the name play_button becomes the attribute text [skinData="play_button"],
        // which must appear inside some selector.
        const QString attribute = QStringLiteral("[skinData=\"%1\"]").arg(QLatin1String(info.Name));
        const QStringList& own = selectors[info.Skin == TSkinKind::skMain ? 0 : 1];
        const bool hasRule = std::any_of(own.begin(), own.end(), [&](const QString& s) { return s.contains(attribute); });
        EXPECT_TRUE(hasRule) << info.Name;
    }
}

TEST(TSkinRules, EveryPictureTheSkinsNameIsInTheResource)
{
    // Captures the text between url( and the next closing parenthesis, and checks it with
    // QFile::exists.
    static const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    for (TSkinKind kind : {TSkinKind::skMain, TSkinKind::skCommon}) {
        const QString sheet = TSkin::BuiltInStyleSheet(kind);
        int count = 0;
        for (auto it = url.globalMatch(sheet); it.hasNext(); ++count) {
            const QString path = it.next().captured(1);
            EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        }
        // Each built-in sheet must name at least one picture, so the test cannot pass on a pattern
        // that matches nothing.
        EXPECT_GT(count, 0);
    }
}

} // namespace
