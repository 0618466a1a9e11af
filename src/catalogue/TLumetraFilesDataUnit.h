#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "catalogue/TRadiostationParamsArrayUnit.h"
#include "catalogue/TStationsFilterUnit.h"

class TLumetraFilesData;

struct TFileData
{
    QString Path;
    QString Name; // file name without its extension
    TDateTime FileAge = 0.0;
};

// The recorded files' title search and time range.
class TFilesFilter : public TCustomFilter
{
public:
    explicit TFilesFilter(TLumetraFilesData& data);

    // Rebuilds the filtered path list from the full list, counting times on the way.
    void ApplyFilter() override;
    void RefreshCounters() override;
    const QString& TitleFilter() const { return FTitleFilter; }
    void SetTitleFilter(const QString& value);
    int TimeID() const { return FTimeID; }
    void SetTimeID(int value);

private:
    TLumetraFilesData& FData;
    QString FTitleFilter;
    QString FLowerTitleFilter;
    int FTimeID = -1;
    bool IfCountTimes = true;
};

// The recorded files of the music folder (".mp3", ".aac" and ".wma", searched in every sub-folder),
// newest first, with the filtered list of paths the list shows. Nothing of it is stored. Used on the
// user-interface thread.
class TLumetraFilesData
{
public:
    explicit TLumetraFilesData(const QString& filePath);
    ~TLumetraFilesData();

    // A file the recorder has just saved goes to the top, in place of the entry of the same path when
    // the save replaced a listed file; the filtered list follows with the filter.
    void Add(const QString& filePath);
    // Deletes the file from disk and, only when that succeeded, from the catalogue.
    void Delete(const QString& filePath);

    const QString& FilePath() const { return FFilePath; }
    const std::vector<TFileData>& FullFilesData() const { return FFullFilesData; }
    const QStringList& FilteredFileList() const { return FFilteredFileList; }
    QStringList& FilteredFileList() { return FFilteredFileList; }
    TTimeRangesArray& Times() { return FTimes; }
    TFilesFilter& FilesFilter() { return *FFilesFilter; }

private:
    void Scan(const QString& folderPath);

    QString FFilePath;
    std::vector<TFileData> FFullFilesData;
    QStringList FFilteredFileList;
    TTimeRangesArray FTimes;
    std::unique_ptr<TFilesFilter> FFilesFilter;
};
