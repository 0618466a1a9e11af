/*
 * Copies the program's shipped data files into the user data folder, then seeds the user's own
 * databases from empty templates. PlaceShippedFiles must run first, because it copies in the
 * templates that the user-file loop then copies from and deletes.
 */
#include "app/TLumetraInstallerUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/LumetraUtils.h"
#include "core/TLumetraPathManagerUnit.h"

namespace {

using TPathFunction = QString (*)();

// The files the program ships, placed where missing.
constexpr TPathFunction KShippedFiles[] = {
    &TLumetraPathManager::GetStationsDBFilePath,         &TLumetraPathManager::GetCountryDBFilePath,
    &TLumetraPathManager::GetGenreDBFilePath,            &TLumetraPathManager::GetEmptyFavouritesDBFilePath,
    &TLumetraPathManager::GetEmptyHistoryDBFilePath,     &TLumetraPathManager::GetEmptyUserStationsDBFilePath,
};

struct TUserFile
{
    TPathFunction DataFile;
    TPathFunction Template;
};

constexpr TUserFile KUserFiles[] = {
    {&TLumetraPathManager::GetFavouritesDBFilePath, &TLumetraPathManager::GetEmptyFavouritesDBFilePath},
    {&TLumetraPathManager::GetHistoryDBFilePath, &TLumetraPathManager::GetEmptyHistoryDBFilePath},
    {&TLumetraPathManager::GetUserStationsDBFilePath, &TLumetraPathManager::GetEmptyUserStationsDBFilePath},
};

void PlaceShippedFiles()
{
    // On a first install the user data folder may not exist yet, and every copy into it would fail
    // without this.
    QDir().mkpath(TLumetraPathManager::GetUserDataFolderPath());
    for (TPathFunction path : KShippedFiles) {
        const QString target = path();
        // Only the target's file name is used, so each shipped file is looked up under the same
        // name in the application data folder.
        if (!QFileInfo::exists(target))
            CopyFileIfExists(TLumetraPathManager::GetApplicationDataFolderPath() + QFileInfo(target).fileName(),
                             target);
    }
}

} // namespace

void RunInstallerStart()
{
    PlaceShippedFiles();
    for (const TUserFile& file : KUserFiles) {
        if (!QFileInfo::exists(file.DataFile()))
            CopyFileIfExists(file.Template(), file.DataFile());
        // The template is removed even when the user's file already existed, so no empty template
        // is left in the user data folder.
        QFile::remove(file.Template());
    }
}
