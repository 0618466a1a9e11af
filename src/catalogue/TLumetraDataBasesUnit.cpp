/*
 * Opens the four user data files into their datasets with their sort indexes, recovers any file
 * that fails to load from its backup, and renews the backups after a good load. After opening, it
 * installs handlers so that every post or delete saves the changed file and, for favourites,
 * history and user stations, first raises that dataset's change event. Open must be called before
 * any change is made, because only the installed handlers write the files.
 */
#include "catalogue/TLumetraDataBasesUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include "catalogue/ELMExceptionUnit.h"
#include "core/LumetraUtils.h"
#include "core/TLumetraPathManagerUnit.h"

namespace {

struct TDataBaseFile
{
    QString FilePath;
    QString BackupFilePath;
    QString IndexName;
    QString IndexField;
    TIndexOptions IndexOptions;
    // Throws the file's own corruption exception. Its throwing is what ends OpenWithBackup's loop
    // on a final failure.
    void (*RaiseCorrupted)();
};

void LoadWithIndex(TDataSet& dataSet, const TDataBaseFile& file)
{
    dataSet.LoadFromFile(file.FilePath);
    dataSet.AddIndex(file.IndexName, file.IndexField, file.IndexOptions);
    dataSet.SetIndexName(file.IndexName);
}

// Whether both files exist and hold the same bytes. Reading both back from the page cache costs a
// fraction of rewriting a 30 MiB backup at every start.
bool SameContents(const QString& path, const QString& otherPath)
{
    QFile file(path);
    QFile other(otherPath);
    if (!file.open(QIODevice::ReadOnly) || !other.open(QIODevice::ReadOnly) || file.size() != other.size())
        return false;
    constexpr qint64 KChunk = 1 << 20;
    for (;;) {
        const QByteArray chunk = file.read(KChunk);
        if (chunk != other.read(KChunk))
            return false;
        if (chunk.size() < KChunk)
            return file.atEnd() && other.atEnd();
    }
}

// Loads the file; on failure restores it once from its backup and tries again. A good load renews
// the backup unless it already holds the very same bytes.
void OpenWithBackup(TDataSet& dataSet, const TDataBaseFile& file)
{
    bool restored = false;
    for (;;) {
        try {
            LoadWithIndex(dataSet, file);
            break;
        } catch (const std::exception& error) {
            qWarning().noquote() << "Cannot load" << file.FilePath << ":" << error.what();
            // Raises when the restored copy also failed to load, or when there is no backup to
            // copy. Otherwise it loads once more from the restored file.
            if (restored || !CopyFileIfExists(file.BackupFilePath, file.FilePath))
                file.RaiseCorrupted();
            restored = true;
        }
    }
    // After a restore the file is the backup, so there is nothing to renew.
    if (!restored && !SameContents(file.FilePath, file.BackupFilePath))
        CopyFileForcingFolder(file.FilePath, file.BackupFilePath);
}

template <typename TError>
void Raise()
{
    throw TError();
}

} // namespace

TLumetraDataBases::TLumetraDataBases() = default;

TLumetraDataBases::~TLumetraDataBases()
{
    // The handlers capture this, so they are cleared before the object goes away.
    for (TDataSet* dataSet : {&StationsDB, &FavouritesDB, &HistoryDB, &UserStationsDB}) {
        dataSet->SetAfterPost(nullptr);
        dataSet->SetAfterDelete(nullptr);
    }
}

void TLumetraDataBases::Open()
{
    using P = TLumetraPathManager;
    OpenWithBackup(StationsDB, {P::GetStationsDBFilePath(), P::GetStationsDBBackupFilePath(), "PrimAIDIndex", "AID",
                                {.Primary = true}, &Raise<ELMCorruptedStationsDBFile>});
    // Favourites are listed by descending AID, newest first, and history by descending play time.
    OpenWithBackup(FavouritesDB, {P::GetFavouritesDBFilePath(), P::GetFavouritesDBBackupFilePath(), "DescAIDIndex",
                                  "AID", {.Descending = true}, &Raise<ELMCorruptedFavouritesDBFile>});
    OpenWithBackup(HistoryDB, {P::GetHistoryDBFilePath(), P::GetHistoryDBBackupFilePath(), "DescDateIndex",
                               "LastPlayDateTime", {.Descending = true}, &Raise<ELMCorruptedHistoryDBFile>});
    OpenWithBackup(UserStationsDB, {P::GetUserStationsDBFilePath(), P::GetUserStationsDBBackupFilePath(),
                                    "PrimAIDIndex", "AID", {.Primary = true}, &Raise<ELMCorruptedUserStationsDBFile>});
    InstallSaveHandlers();
}

void TLumetraDataBases::InstallSaveHandlers()
{
    // The catalogue has no change event: a post only saves stations.db.
    StationsDB.SetAfterPost([this](TDataSet& dataSet) { Save(dataSet, TLumetraPathManager::GetStationsDBFilePath()); });
    // Builds a handler for one dataset. It captures the event by reference, so it sees whatever is
    // assigned to that member later, and it raises the event before saving.
    const auto changed = [this](TNotifyEvent& event, QString (*path)()) {
        return [this, &event, path](TDataSet& dataSet) {
            if (event)
                event();
            Save(dataSet, path());
        };
    };
    FavouritesDB.SetAfterPost(changed(OnFavouritesChanged, &TLumetraPathManager::GetFavouritesDBFilePath));
    FavouritesDB.SetAfterDelete(changed(OnFavouritesChanged, &TLumetraPathManager::GetFavouritesDBFilePath));
    HistoryDB.SetAfterPost(changed(OnHistoryChanged, &TLumetraPathManager::GetHistoryDBFilePath));
    HistoryDB.SetAfterDelete(changed(OnHistoryChanged, &TLumetraPathManager::GetHistoryDBFilePath));
    UserStationsDB.SetAfterPost(changed(OnUserStationsChanged, &TLumetraPathManager::GetUserStationsDBFilePath));
    UserStationsDB.SetAfterDelete(changed(OnUserStationsChanged, &TLumetraPathManager::GetUserStationsDBFilePath));
}

// A failed save keeps the previous file and the change in memory; it is reported, never fatal.
void TLumetraDataBases::Save(const TDataSet& dataSet, const QString& filePath)
{
    try {
        dataSet.SaveToFile(filePath);
    } catch (const std::exception& error) {
        // Kept in FLastSaveError and passed to OnSaveFailed when that is set.
        FLastSaveError = QString::fromUtf8(error.what());
        qWarning().noquote() << "Cannot save" << filePath << ":" << FLastSaveError;
        if (OnSaveFailed)
            OnSaveFailed(filePath, FLastSaveError);
    }
}
