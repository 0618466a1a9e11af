#include "core/TLumetraPathManagerUnit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "support/TScopedUserEnvironment.h"

namespace {

TEST(TLumetraPathManager, FoldersFollowTheUserEnvironment)
{
    TScopedUserEnvironment environment;
    EXPECT_EQ(TLumetraPathManager::GetUserDataFolderPath(), environment.DataHome() + "/Kolvena/");
    EXPECT_EQ(TLumetraPathManager::GetLocalDataFolderPath(), environment.CacheHome() + "/Kolvena/");
    EXPECT_EQ(TLumetraPathManager::GetTempFolderPath(), environment.TempDir() + "/Kolvena/");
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
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(environment.TempDir()) + "/Kolvena/[0-9A-F]{8}$")
                    .match(first)
                    .hasMatch())
        << first.toStdString();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_NE(first, TLumetraPathManager::GetRandomTempFilePath());
}

TEST(TLumetraPathManager, UnresolvableFoldersGiveARootedProductFolder)
{
    TScopedUserEnvironment environment;
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    EXPECT_EQ(TLumetraPathManager::GetUserDataFolderPath(), "/Kolvena/");
}

} // namespace
