/*
 * Tests of TIntegrityChecker: files and registry sections are added, then IsApplicationIntegral
 * decides and Problem names what failed. The file cases rebuild the same three paths for each row,
 * and the registry case checks that running the check leaves the user's keys unchanged.
 */
#include "app/TIntegrityCheckerUnit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/TScopedUserEnvironment.h"

namespace {

TEST(TIntegrityChecker, StopsAtTheFirstMissingFileInListOrder)
{
    QTemporaryDir dir;
    const QStringList files{dir.path() + "/a", dir.path() + "/b", dir.path() + "/c"};
    // Each row lists which of a, b and c exist. Problem is the first missing path in the order
    // AddFile was called: with only a and c present it is b, and it is empty when all three exist.
    const struct
    {
        QStringList Present;
        bool Integral;
        QString Problem;
    } cases[] = {
        {files, true, ""},
        {{files[0], files[2]}, false, files[1]},
        {{}, false, files[0]},
        {{files[0], files[1]}, false, files[2]},
    };
    for (const auto& c : cases) {
        // Files from the previous row are removed first, so each row starts from exactly its
        // Present set.
        for (const QString& path : files)
            QFile::remove(path);
        for (const QString& path : c.Present) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        TIntegrityChecker checker;
        for (const QString& path : files)
            checker.AddFile(path);
        EXPECT_EQ(checker.IsApplicationIntegral(), c.Integral);
        EXPECT_EQ(checker.Problem(), c.Problem);
    }
}

TEST(TIntegrityChecker, AFolderIsNotAFile)
{
    QTemporaryDir dir;
    TIntegrityChecker checker;
    // The temporary folder exists, yet the check still fails, because only a file counts.
    checker.AddFile(dir.path());
    EXPECT_FALSE(checker.IsApplicationIntegral());
}

// Every registry section is tried; a key that cannot be opened is the problem, and writable keys are
// left as they were.
TEST(TIntegrityChecker, RegistrySectionsMustBeWritable)
{
    TScopedUserEnvironment environment;
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Kolvena", true));
    registry.WriteInteger("Volume", 100);

    TIntegrityChecker checker;
    checker.AddRegistrySection(HKEY_CURRENT_USER, "SOFTWARE\\Missing");
    checker.AddRegistrySection(HKEY_CURRENT_USER, "SOFTWARE\\Kolvena");
    checker.AddRegistrySection(HKEY_LOCAL_MACHINE, "SOFTWARE");
    EXPECT_FALSE(checker.IsApplicationIntegral());
    EXPECT_EQ(checker.Problem(), "SOFTWARE");
    // Trying the missing section must not create it.
    EXPECT_FALSE(TRegistry().KeyExists("SOFTWARE\\Missing"));

    TIntegrityChecker writable;
    writable.AddRegistrySection(HKEY_CURRENT_USER, "SOFTWARE\\Kolvena");
    EXPECT_TRUE(writable.IsApplicationIntegral());
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Kolvena", false));
    EXPECT_EQ(registry.ReadInteger("Volume"), 100);
    TRegDataType onlyVolume = registry.GetDataType("Volume");
    EXPECT_EQ(onlyVolume, TRegDataType::rdInteger);
}

} // namespace
