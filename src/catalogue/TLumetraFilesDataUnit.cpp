/*
 * Lists the recorded files found under a folder and all its sub-folders, newest first, and keeps
 * the filtered list of paths for display. TFilesFilter reads the full list from TLumetraFilesData
 * and writes the filtered list back into it, counting title matches per time range in Times as it
 * goes. Add and Delete change the full list and then call RefreshCounters, which resets the
 * counters and filters again with counting on. The data object owns the filter, and the filter
 * holds a reference back to the data.
 */
#include "catalogue/TLumetraFilesDataUnit.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The extension is taken from the last dot and compared case-sensitively: "a.b.mp3" is accepted,
// while "song.MP3" and a name without a dot are not.
bool IsRecordedFileExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QStringView extension = QStringView(fileName).mid(dot);
    return extension == u".mp3" || extension == u".aac" || extension == u".wma";
}

TFileData MakeFileData(const QString& path)
{
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Name stops at the last dot, so "live.set.mp3" gives "live.set"; a name without a dot is kept
    // whole.
    return {path, dot < 0 ? fileName : fileName.left(dot), QDateTimeToDateTime(info.lastModified())};
}

} // namespace

TFilesFilter::TFilesFilter(TLumetraFilesData& data) : FData(data) {}

void TFilesFilter::ApplyFilter()
{
    const QDate today = QDate::currentDate();
    if (IfCountTimes)
        FData.Times().ResetCounters(); // a repeated pass counts every file once
    QStringList filtered;
    for (const TFileData& file : FData.FullFilesData()) {
        // An empty search accepts every title.
        const bool t = FLowerTitleFilter.isEmpty() || LowerTitle(file.Name).contains(FLowerTitleFilter);
        // FTimeID -1 means no time range; any other ID outside 0..Count-1 accepts no file.
        const bool m = FTimeID == -1 || (FTimeID >= 0 && FTimeID < FData.Times().Count() &&
                                         FData.Times().Items(FTimeID).IsAcceptValue(file.FileAge, today));
        // Counting needs only the title match, so each range's counter tells how many files it
        // would show under the current search.
        if (t && IfCountTimes)
            FData.Times().CountDateTime(file.FileAge, today);
        if (t && m)
            filtered << file.Path;
    }
    FData.FilteredFileList() = std::move(filtered);
    DataFiltered();
}

void TFilesFilter::RefreshCounters()
{
    FData.Times().ResetCounters();
    IfCountTimes = true;
    Filter();
}

void TFilesFilter::SetTitleFilter(const QString& value)
{
    if (value == FTitleFilter)
        return;
    FTitleFilter = value;
    FLowerTitleFilter = LowerTitle(value);
    RefreshCounters();
}

void TFilesFilter::SetTimeID(int value)
{
    if (value == FTimeID)
        return;
    FTimeID = value;
    // Choosing a time range keeps the counters of the last title pass, since they do not depend on
    // the range.
    IfCountTimes = false;
    Filter();
}

TLumetraFilesData::TLumetraFilesData(const QString& filePath) : FFilePath(filePath)
{
    Scan(filePath);
    // stable_sort keeps the scan order among files with the same modification time.
    std::stable_sort(FFullFilesData.begin(), FFullFilesData.end(),
                     [](const TFileData& a, const TFileData& b) { return a.FileAge > b.FileAge; });
    for (const TFileData& file : FFullFilesData)
        FFilteredFileList << file.Path;
    FFilesFilter = std::make_unique<TFilesFilter>(*this);
}

TLumetraFilesData::~TLumetraFilesData() = default;

void TLumetraFilesData::Scan(const QString& folderPath)
{
    // A trailing slash is added so the entry names below can be appended directly.
    const QString folder = folderPath.endsWith(QLatin1Char('/')) ? folderPath : folderPath + "/";
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Linked folders are not entered, so a link back up the tree cannot loop.
        if (entry.isDir() && !entry.isSymLink())
            Scan(folder + entry.fileName() + "/");
        else if (entry.isFile() && IsRecordedFileExtension(entry.fileName()))
            FFullFilesData.push_back(MakeFileData(folder + entry.fileName()));
    }
}

void TLumetraFilesData::Add(const QString& filePath)
{
    // Removing an entry with the same path first keeps each path listed once; the new entry goes
    // to the top whatever its time.
    std::erase_if(FFullFilesData, [&](const TFileData& file) { return file.Path == filePath; });
    FFullFilesData.insert(FFullFilesData.begin(), MakeFileData(filePath));
    FFilesFilter->RefreshCounters();
}

void TLumetraFilesData::Delete(const QString& filePath)
{
    auto it = std::find_if(FFullFilesData.begin(), FFullFilesData.end(),
                           [&](const TFileData& file) { return file.Path == filePath; });
    // When the path is not listed or the file cannot be removed, nothing changes and the filter is
    // not run.
    if (it == FFullFilesData.end() || !QFile::remove(filePath))
        return;
    FFullFilesData.erase(it);
    FFilesFilter->RefreshCounters();
}
