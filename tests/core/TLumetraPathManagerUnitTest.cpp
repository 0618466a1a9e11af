#include "core/TLumetraPathManagerUnit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "support/TScopedUserEnvironment.h"
#include "support/TTestFiles.h"

namespace {

unsigned FolderMode(const QString& path)
{
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
               ? info.st_mode & 07777
               : 0;
}

TEST(TLumetraPathManager, FoldersFollowTheUserEnvironment)
{
    TScopedUserEnvironment environment;
    EXPECT_EQ(TLumetraPathManager::GetUserDataFolderPath(), environment.DataHome() + "/Kolvena/");
    EXPECT_EQ(TLumetraPathManager::GetLocalDataFolderPath(), environment.CacheHome() + "/Kolvena/");
    EXPECT_EQ(TLumetraPathManager::GetTempFolderPath(),
              environment.TempDir() + QStringLiteral("/Kolvena-%1/").arg(::getuid()));
    EXPECT_EQ(TLumetraPathManager::GetDefaultMusicFolderPath(), environment.MusicDir() + "/Kolvena/");
    const QString exeFolder = TLumetraPathManager::GetApplicationFolderPath();
    EXPECT_TRUE(exeFolder.endsWith('/'));
    EXPECT_EQ(TLumetraPathManager::GetLanguagesFolderPath(), exeFolder + "Lang/");
    EXPECT_FALSE(QFileInfo::exists(TLumetraPathManager::GetUserDataFolderPath())) << "paths never create folders";
}

TEST(TLumetraPathManager, MusicFolderComesFromUserDirsWhenNotInTheEnvironment)
{
    TScopedUserEnvironment environment;
    qunsetenv("XDG_MUSIC_DIR");
    QFile dirs(environment.ConfigHome() + "/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("# comment\nXDG_MUSIC_DIR=\"$HOME/Музыка\"\n");
    dirs.close();
    EXPECT_EQ(TLumetraPathManager::GetDefaultMusicFolderPath(), environment.Home() + QString::fromUtf8("/Музыка/Kolvena/"));
    QFile::remove(dirs.fileName());
    EXPECT_EQ(TLumetraPathManager::GetDefaultMusicFolderPath(), environment.Home() + "/Music/Kolvena/");
}

TEST(TLumetraPathManager, DataFilesAndBackups)
{
    TScopedUserEnvironment environment;
    const QString data = environment.DataHome() + "/Kolvena/";
    const std::pair<QString, QString> cases[] = {
        {TLumetraPathManager::GetStationsDBFilePath(), data + "stations.db"},
        {TLumetraPathManager::GetFavouritesDBFilePath(), data + "favourites.db"},
        {TLumetraPathManager::GetHistoryDBFilePath(), data + "history.db"},
        {TLumetraPathManager::GetUserStationsDBFilePath(), data + "userstations.db"},
        {TLumetraPathManager::GetCountryDBFilePath(), data + "country.db"},
        {TLumetraPathManager::GetGenreDBFilePath(), data + "genre.db"},
        {TLumetraPathManager::GetStationsDBBackupFilePath(), data + "Backup/stations.db"},
        {TLumetraPathManager::GetFavouritesDBBackupFilePath(), data + "Backup/favourites.db"},
        {TLumetraPathManager::GetHistoryDBBackupFilePath(), data + "Backup/history.db"},
        {TLumetraPathManager::GetUserStationsDBBackupFilePath(), data + "Backup/userstations.db"},
        {TLumetraPathManager::GetEmptyFavouritesDBFilePath(), data + "empty_favourites.db"},
        {TLumetraPathManager::GetEmptyHistoryDBFilePath(), data + "empty_history.db"},
        {TLumetraPathManager::GetEmptyUserStationsDBFilePath(), data + "empty_userstations.db"},
        {TLumetraPathManager::GetBufferFilePath(), environment.CacheHome() + "/Kolvena/buffer.tmp"},
        {TLumetraPathManager::GetEncodedBufferFilePath(), environment.CacheHome() + "/Kolvena/encoded_buffer.tmp"},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

TEST(TLumetraPathManager, RandomTempFilePathCreatesOnlyTheTempFolder)
{
    TScopedUserEnvironment environment;
    const QString first = TLumetraPathManager::GetRandomTempFilePath();
    EXPECT_TRUE(QFileInfo(TLumetraPathManager::GetTempFolderPath()).isDir());
    EXPECT_EQ(FolderMode(TLumetraPathManager::GetTempFolderPath()), 0700u);
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(environment.TempDir()) +
                                   QStringLiteral("/Kolvena-%1/[0-9A-F]{8}$").arg(::getuid()))
                    .match(first)
                    .hasMatch())
        << first.toStdString();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_NE(first, TLumetraPathManager::GetRandomTempFilePath());
}

// The temporary folder is shared by every user: a name that another user (or a link, or a file) took
// first must not receive this user's downloads.
TEST(TLumetraPathManager, TempFolderIsThisUsersAlone)
{
    struct TCase
    {
        const char* Name;
        std::function<bool(const QString& path, const QString& elsewhere)> Arrange;
        bool Kept; // the folder of that name stays the temp folder
    };
    const TCase cases[] = {
        {"OwnFolderOpenToAll",
         [](const QString& path, const QString&) {
             return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), 0777) == 0;
         },
         true},
        {"LinkToAnotherFolder",
         [](const QString& path, const QString& elsewhere) {
             return QDir().mkpath(elsewhere) && QFile::link(elsewhere, path);
         },
         false},
        {"DanglingLink",
         [](const QString& path, const QString& elsewhere) { return QFile::link(elsewhere, path); }, false},
        {"File", [](const QString& path, const QString&) { return WriteTestFile(path, "x"); }, false},
        {"AnotherUsersFolder",
         [](const QString& path, const QString&) {
             // Only root can give a folder away; others check the same refusal through the cases above.
             return ::geteuid() == 0 && QDir().mkpath(path) &&
                    ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
         },
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScopedUserEnvironment environment;
        const QString shared = environment.TempDir() + QStringLiteral("/Kolvena-%1").arg(::getuid());
        const QString elsewhere = environment.Root() + "/elsewhere";
        if (!c.Arrange(shared, elsewhere)) {
            EXPECT_EQ(std::string(c.Name), "AnotherUsersFolder") << "could not arrange the case";
            continue;
        }
        const QString file = TLumetraPathManager::GetRandomTempFilePath();
        const QString folder = c.Kept ? shared + "/" : environment.CacheHome() + "/Kolvena/tmp/";
        EXPECT_EQ(TLumetraPathManager::GetTempFolderPath(), folder);
        EXPECT_EQ(QFileInfo(file).path() + "/", folder);
        EXPECT_EQ(FolderMode(folder), 0700u);
        EXPECT_FALSE(QFileInfo::exists(elsewhere + "/Kolvena")) << "nothing is made through a link";
    }
}

TEST(TLumetraPathManager, UnresolvableFoldersGiveARootedProductFolder)
{
    TScopedUserEnvironment environment;
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    EXPECT_EQ(TLumetraPathManager::GetUserDataFolderPath(), "/Kolvena/");
}

} // namespace
