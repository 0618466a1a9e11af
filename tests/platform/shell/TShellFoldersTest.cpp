/*
 * Checks how TShellFolders finds folders, against the variables a TScopedUserEnvironment provides.
 * XDG variables are used while they are set and absolute; otherwise HOME-based defaults and /tmp
 * apply. A private runtime folder is made when XDG_RUNTIME_DIR is missing, and the executable's
 * folder and path are checked too.
 */
#include "platform/shell/TShellFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFileInfo>

#include "support/TScopedUserEnvironment.h"

namespace {

using TShellFolders::GetFolder;
using TShellFolders::TShellFolder;

TEST(TShellFolders, XdgVariablesWinAndHomeDefaultsApplyOtherwise)
{
    TScopedUserEnvironment environment;
    EXPECT_EQ(GetFolder(TShellFolder::sfAppData), environment.DataHome());
    EXPECT_EQ(GetFolder(TShellFolder::sfLocalAppData), environment.CacheHome());
    EXPECT_EQ(GetFolder(TShellFolder::sfConfig), environment.ConfigHome());
    EXPECT_EQ(GetFolder(TShellFolder::sfMusic), environment.MusicDir());
    EXPECT_EQ(TShellFolders::GetTempFolder(), environment.TempDir());

    // Unset or relative values are not trusted: the XDG defaults under HOME apply.
    qunsetenv("XDG_DATA_HOME");
    // A relative path counts as unset, so the cache folder falls back to HOME/.cache.
    qputenv("XDG_CACHE_HOME", "relative/cache");
    qunsetenv("XDG_MUSIC_DIR");
    qunsetenv("TMPDIR");
    EXPECT_EQ(GetFolder(TShellFolder::sfAppData), environment.Home() + "/.local/share");
    EXPECT_EQ(GetFolder(TShellFolder::sfLocalAppData), environment.Home() + "/.cache");
    EXPECT_EQ(GetFolder(TShellFolder::sfMusic), environment.Home() + "/Music");
    EXPECT_EQ(TShellFolders::GetTempFolder(), "/tmp");
}

TEST(TShellFolders, RuntimeFolderFallsBackToAPrivateFolder)
{
    TScopedUserEnvironment environment;
    EXPECT_EQ(TShellFolders::GetRuntimeFolder(), environment.RuntimeDir());
    qunsetenv("XDG_RUNTIME_DIR");
    const QString fallback = TShellFolders::GetRuntimeFolder();
    // The fallback must exist, have mode 0700 once the type bits are masked off, and belong to the
    // calling user.
    struct stat info{};
    ASSERT_EQ(::stat(fallback.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
}

TEST(TShellFolders, ExecutableFolderEndsWithSeparator)
{
    const QString folder = TShellFolders::GetExecutableFolder();
    // The path must start with the folder, so the folder, with its trailing slash, is the path's
    // directory prefix.
    EXPECT_TRUE(folder.endsWith('/'));
    EXPECT_TRUE(QFileInfo(TShellFolders::GetExecutablePath()).isExecutable());
    EXPECT_TRUE(TShellFolders::GetExecutablePath().startsWith(folder));
}

} // namespace
