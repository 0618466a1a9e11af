/*
 * Serves the user's own stations list from the user stations dataset: reads title and stream
 * address by row, checks a new or changed pair, and appends, edits or deletes records.
 * TUserStationsFilter installs a record filter on the dataset when it is built, accepting rows
 * whose lowered title contains the lowered search; the data object owns the filter and removes
 * that handler in its destructor. Reading a row moves the dataset's current record, so the
 * position is not kept across these calls.
 */
#include "catalogue/TLumetraUserStationsDataUnit.h"

#include "core/LumetraUtils.h"
#include "localization/LumetraLocalizationUnit.h"

namespace {

// Leading white space and control characters go, then trailing blanks and dots.
QString TrimTitle(const QString& title)
{
    qsizetype begin = 0;
    // A title of nothing but spaces and control characters ends up empty, which IsValidUserStation
    // refuses.
    while (begin < title.size() && (title[begin].isSpace() || title[begin].category() == QChar::Other_Control))
        ++begin;
    return TrimFileName(title.mid(begin));
}

} // namespace

TUserStationsFilter::TUserStationsFilter(TLumetraUserStationsData& parent) : FParent(parent)
{
    // The handler captures the filter; the owner's destructor clears it in its body, before the
    // filter member is destroyed, so the dataset never calls into a destroyed filter.
    FParent.UserStationsDB().SetOnFilterRecord(
        [this](TDataSet& dataSet, bool& accept) { OnFilterRecord(dataSet, accept); });
}

void TUserStationsFilter::ApplyFilter()
{
    ApplyToDataSet(FParent.UserStationsDB());
}

void TUserStationsFilter::RefreshCounters()
{
    // This list has no counters, so a refresh only filters again.
    Filter();
}

void TUserStationsFilter::SetTitleFilter(const QString& value)
{
    if (value == FTitleFilter)
        return;
    FTitleFilter = value;
    FLowerTitleFilter = LowerTitle(value);
    Filter();
}

void TUserStationsFilter::OnFilterRecord(TDataSet& dataSet, bool& accept) const
{
    // An empty search accepts every row.
    accept = FLowerTitleFilter.isEmpty() ||
             LowerTitle(dataSet.FieldByName(u"Title").AsString()).contains(FLowerTitleFilter);
}

TLumetraUserStationsData::TLumetraUserStationsData(TDataSet& userStationsDB)
    : FUserStationsDB(userStationsDB), FUserStationsFilter(std::make_unique<TUserStationsFilter>(*this))
{
}

TLumetraUserStationsData::~TLumetraUserStationsData()
{
    FUserStationsDB.SetOnFilterRecord(nullptr);
}

QString TLumetraUserStationsData::GetTitle(int index)
{
    // Rows are zero-based and record numbers one-based: row 0 is record 1. A negative index leaves
    // the current record in place.
    if (index >= 0)
        FUserStationsDB.SetRecNo(index + 1);
    return FUserStationsDB.FieldByName(u"Title").AsString();
}

QString TLumetraUserStationsData::GetStreamURL(int index)
{
    if (index >= 0)
        FUserStationsDB.SetRecNo(index + 1);
    return FUserStationsDB.FieldByName(u"StreamURL").AsString();
}

bool TLumetraUserStationsData::IsUniqueStreamURL(const QString& streamURL, int editingStationIndex)
{
    const QString lowered = LowerTitle(streamURL);
    for (int row = 0; row < FUserStationsDB.RecordCount(); ++row) {
        if (row != editingStationIndex && LowerTitle(GetStreamURL(row)) == lowered)
            return false;
    }
    return true;
}

bool TLumetraUserStationsData::IsValidUserStation(const QString& title, const QString& streamURL,
                                                  int editingStationIndex, QString& errorMessage)
{
    const char* error = nullptr;
    // The first failing check wins, so a duplicate address that is also malformed is reported as
    // not unique.
    if (TrimTitle(title).isEmpty())
        error = "BlankStationTitle_ErrorMessage";
    else if (streamURL.isEmpty())
        error = "BlankStationStreamURL_ErrorMessage";
    else if (!IsUniqueStreamURL(streamURL, editingStationIndex))
        error = "UnuniqueStationStreamURL_ErrorMessage";
    else if (!IsValidURL(streamURL))
        error = "IncorrectStationStreamURL_ErrorMessage";
    // On success the message is emptied.
    errorMessage = error ? LocalizationManager->GetText(QString::fromLatin1(error)) : QString();
    return error == nullptr;
}

void TLumetraUserStationsData::Add(const QString& title, const QString& streamURL)
{
    FUserStationsDB.Append();
    FUserStationsDB.FieldByName(u"Title").SetAsString(title);
    FUserStationsDB.FieldByName(u"StreamURL").SetAsString(streamURL);
    FUserStationsDB.Post();
}

void TLumetraUserStationsData::Edit(int recNo, const QString& title, const QString& streamURL)
{
    // recNo is a one-based record number, not a row index.
    FUserStationsDB.SetRecNo(recNo);
    FUserStationsDB.Edit();
    FUserStationsDB.FieldByName(u"Title").SetAsString(title);
    FUserStationsDB.FieldByName(u"StreamURL").SetAsString(streamURL);
    FUserStationsDB.Post();
}

void TLumetraUserStationsData::Delete(int recNo)
{
    // recNo is one-based, as in Edit.
    FUserStationsDB.SetRecNo(recNo);
    FUserStationsDB.Delete();
}
