#include "localization/LumetraStartLanguage.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "localization/LumetraLocalizationUnit.h"
#include "support/TTestFiles.h"

namespace {

// A language file of the shipped English one's texts under another identifier.
QByteArray LanguageFile(std::uint32_t lcid)
{
    QByteArray english =
        ReadTestFile(qEnvironmentVariable("KOLVENA_SOURCE_DIR") + "/resources/Lang/English.lmlang");
    return english.replace("LCID=1033", "LCID=" + QByteArray::number(lcid));
}

// A first start speaks the person's language where a file exists, English elsewhere, and Russian (the
// built-in texts) for Russian locales.
TEST(FirstStartLCID, FollowsTheLocale)
{
    struct TCase
    {
        const char* Locale;
        std::vector<std::uint32_t> Files; // language files, in folder order
        std::uint32_t Expected;
    };
    const TCase cases[] = {
        {"de_DE", {1033, 1031}, 1031}, {"de_AT", {1033, 1031}, 1031}, // another country of the same language
        {"fr_FR", {1033, 1031}, 1033}, {"uk_UA", {1033, 1031}, 1033},
        {"C", {1033, 1031}, 1033},     {"en_GB", {2057, 1033}, 2057}, // the first English file in list order
        {"ru_RU", {1033, 1031}, 1049}, {"ru_UA", {1033}, 1049},
        {"fr_FR", {1031}, 1049}, // no English file: the built-in texts stay
        {"de_DE", {}, 1049},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Locale);
        QTemporaryDir folder;
        int index = 0;
        for (const std::uint32_t lcid : c.Files)
            ASSERT_TRUE(
                WriteTestFile(folder.filePath(QStringLiteral("%1.lmlang").arg(index++)), LanguageFile(lcid)));
        const TLumetraLocalizationManager manager(folder.path());
        ASSERT_EQ(manager.Count(), static_cast<int>(c.Files.size()));
        EXPECT_EQ(FirstStartLCID(manager, QLocale(QString::fromLatin1(c.Locale))), c.Expected);
    }
}

} // namespace
