#pragma once

#include <functional>

#include <QString>

#include "platform/dataset/TDataSet.h"

// The four working datasets of a run (the catalogue, favourites, history and user stations), opened
// from the user data folder with a backup to fall back on, and saved whole after every change.
// The main window and kolvena-cli open them through this one routine. Used on the user-interface
// thread.
class TLumetraDataBases
{
public:
    using TNotifyEvent = std::function<void()>;

    TLumetraDataBases();
    ~TLumetraDataBases();

    // Opens the four datasets in the order catalogue, favourites, history, user stations. A file that
    // fails to load (or to build its index) is replaced once from its copy in "Backup/"; a good load
    // without a restore renews that copy unless it already holds the same bytes. Raises the dataset's ELMCorrupted...File error when there
    // is no usable copy or the restored file fails too.
    void Open();

    TDataSet StationsDB;     // index "PrimAIDIndex" on AID
    TDataSet FavouritesDB;   // index "DescAIDIndex" on AID, descending
    TDataSet HistoryDB;      // index "DescDateIndex" on LastPlayDateTime, descending
    TDataSet UserStationsDB; // index "PrimAIDIndex" on AID

    // Called after a change of favourites, history or user stations, before the file is saved (the
    // lists re-read their rows and the filters recount).
    TNotifyEvent OnFavouritesChanged;
    TNotifyEvent OnHistoryChanged;
    TNotifyEvent OnUserStationsChanged;
    // Called after a save failed (the file keeps its previous content; the change stays in memory and
    // goes into the next save), with the file's path and the reason.
    std::function<void(const QString& filePath, const QString& error)> OnSaveFailed;

    // The last save that failed (the previous file stays as it was); empty when all saves succeeded.
    const QString& LastSaveError() const { return FLastSaveError; }

private:
    void InstallSaveHandlers();
    void Save(const TDataSet& dataSet, const QString& filePath);

    QString FLastSaveError;
};
