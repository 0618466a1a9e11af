#include <gtest/gtest.h>

#include <set>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The gallery draws a sheet with two language columns of many controls: a blank or near-blank
// picture means the drawing failed.
TEST(KolvenaGallery, DrawsASheetThatIsNotBlank)
{
    QTemporaryDir folder;
    const QString out = folder.filePath("gallery.png");
    QProcess gallery;
    gallery.start(qEnvironmentVariable("KOLVENA_BIN_DIR") + "/kolvena-gallery", {out});
    ASSERT_TRUE(gallery.waitForFinished(120000));
    ASSERT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();
    QImage sheet(out);
    ASSERT_FALSE(sheet.isNull());
    EXPECT_GE(sheet.width(), 700);
    EXPECT_GE(sheet.height(), 800);
    std::set<QRgb> colours;
    int backdrop = 0;
    for (int y = 0; y < sheet.height(); y += 3) {
        for (int x = 0; x < sheet.width(); x += 3) {
            colours.insert(sheet.pixel(x, y));
            backdrop += sheet.pixel(x, y) == sheet.pixel(0, 0);
        }
    }
    EXPECT_GE(colours.size(), 50u);
    EXPECT_LT(backdrop, (sheet.width() / 3) * (sheet.height() / 3) * 9 / 10);
}

} // namespace
