/*
 * Builds the program's file and folder paths. User databases live in a product folder under the
 * roaming application data folder. Their backups sit in a "Backup" subfolder beside them. Buffer
 * files go under local application data. Language and data files are found beside the executable
 * or in an installed share tree. Folder paths end with "/" so file names can be appended directly.
 * Among these functions, only GetRandomTempFilePath creates a folder.
 */
#include "core/TLumetraPathManagerUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include "core/LumetraUtils.h"
#include "platform/shell/TShellFolders.h"

namespace {

const QString KProductName = QStringLiteral("Kolvena");
// The slash on both sides lets a shell folder path be joined on the left and a file name on the
// right.
const QString KProductFolder = "/" + KProductName + "/";

QString BackupPathOf(const QString& filePath)
{
    const QFileInfo info(filePath);
    // ".../Kolvena/stations.db" gives ".../Kolvena/Backup/stations.db".
    return info.path() + "/Backup/" + info.fileName();
}

// A folder of files shipped with the program: beside the executable (the build tree, a copied folder), or,
// when only that exists, in the installed tree's <prefix>/share/kolvena/ (the executable in <prefix>/bin/).
QString ShippedFolderPath(const QString& Name)
{
    const QString executableFolder = TLumetraPathManager::GetApplicationFolderPath();
    const QString beside = executableFolder + Name + "/";
    // cleanPath resolves the ".." and drops the trailing slash, so one is added back. For an
    // executable in /usr/bin/ this gives /usr/share/kolvena/Lang/.
    const QString installed = QDir::cleanPath(executableFolder + "../share/kolvena/" + Name) + "/";
    // The installed folder is used only when the folder beside the executable is missing and the
    // installed one exists. When neither exists, the path beside the executable is returned.
    return QFileInfo(beside).isDir() || !QFileInfo(installed).isDir() ? beside : installed;
}

} // namespace

QString TLumetraPathManager::GetUserDataFolderPath()
{
    return GetSpecialFolderPath(CSIDL_APPDATA) + KProductFolder;
}

QString TLumetraPathManager::GetLocalDataFolderPath()
{
    return GetSpecialFolderPath(CSIDL_LOCAL_APPDATA) + KProductFolder;
}

QString TLumetraPathManager::GetTempFolderPath()
{
    return TShellFolders::GetUserTempFolder(KProductName) + "/";
}

QString TLumetraPathManager::GetApplicationFolderPath()
{
    return TShellFolders::GetExecutableFolder();
}

QString TLumetraPathManager::GetDefaultMusicFolderPath()
{
    return GetSpecialFolderPath(CSIDL_MYMUSIC) + KProductFolder;
}

QString TLumetraPathManager::GetLanguagesFolderPath()
{
    return ShippedFolderPath(QStringLiteral("Lang"));
}

QString TLumetraPathManager::GetApplicationDataFolderPath()
{
    return ShippedFolderPath(QStringLiteral("Data"));
}

// A bare program name with no folder.
QString TLumetraPathManager::GetLameFilePath() { return QStringLiteral("lame"); }
// Recording buffers are kept in the local, not the roaming, data folder.
QString TLumetraPathManager::GetBufferFilePath() { return GetLocalDataFolderPath() + "buffer.tmp"; }
QString TLumetraPathManager::GetEncodedBufferFilePath() { return GetLocalDataFolderPath() + "encoded_buffer.tmp"; }

QString TLumetraPathManager::GetStationsDBFilePath() { return GetUserDataFolderPath() + "stations.db"; }
QString TLumetraPathManager::GetFavouritesDBFilePath() { return GetUserDataFolderPath() + "favourites.db"; }
QString TLumetraPathManager::GetHistoryDBFilePath() { return GetUserDataFolderPath() + "history.db"; }
QString TLumetraPathManager::GetUserStationsDBFilePath() { return GetUserDataFolderPath() + "userstations.db"; }
QString TLumetraPathManager::GetCountryDBFilePath() { return GetUserDataFolderPath() + "country.db"; }
QString TLumetraPathManager::GetGenreDBFilePath() { return GetUserDataFolderPath() + "genre.db"; }

QString TLumetraPathManager::GetStationsDBBackupFilePath() { return BackupPathOf(GetStationsDBFilePath()); }
QString TLumetraPathManager::GetFavouritesDBBackupFilePath() { return BackupPathOf(GetFavouritesDBFilePath()); }
QString TLumetraPathManager::GetHistoryDBBackupFilePath() { return BackupPathOf(GetHistoryDBFilePath()); }
QString TLumetraPathManager::GetUserStationsDBBackupFilePath()
{
    return BackupPathOf(GetUserStationsDBFilePath());
}

QString TLumetraPathManager::GetEmptyFavouritesDBFilePath()
{
    return GetUserDataFolderPath() + "empty_favourites.db";
}
QString TLumetraPathManager::GetEmptyHistoryDBFilePath() { return GetUserDataFolderPath() + "empty_history.db"; }
QString TLumetraPathManager::GetEmptyUserStationsDBFilePath()
{
    return GetUserDataFolderPath() + "empty_userstations.db";
}

QString TLumetraPathManager::GetRandomTempFilePath()
{
    QString folder = GetTempFolderPath();
    if (!TShellFolders::MakePrivateFolder(folder)) {
        folder = GetTempFolderPath(); // another user took the name meanwhile: the fallback folder now
        TShellFolders::MakePrivateFolder(folder);
    }
    // A 32-bit random value written as 8 uppercase hex digits: 0x1a2b gives "00001A2B". Whether a
    // file by that name exists is not checked.
    const quint32 value = QRandomGenerator::global()->generate();
    return folder + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}
