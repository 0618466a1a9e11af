/*
 * Keeps the favourite marks in one process-wide flag vector and reads and changes records for the
 * three station lists. Each accessor works on a mapped dataset: the catalogue itself, the
 * favourites or the history. Favourites and history also hold a catalogue clone. GoToRecord moves
 * the mapped dataset to a row and, when there is a clone, finds the row's station in it, so every
 * read and write first calls GoToRecord and then reads from the dataset it was given, the clone or
 * the mapped one. Adding and removing a favourite keeps the flag vector and favourites.db in step.
 */
#include "catalogue/TLumetraDBDataUnit.h"

#include <QtDebug>

#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "core/TLumetraPathManagerUnit.h"

namespace {

// Created empty on first use; an empty vector means the marks are not loaded yet.
std::vector<bool>& FavouriteFlags()
{
    static std::vector<bool> flags;
    return flags;
}

bool IsFavouriteIdInRange(std::int32_t id)
{
    // Also rejects the -1 that DecodeIDOrInvalid returns, so favourites with unreadable
    // identifiers are skipped.
    return id >= 0 && id < TLumetraGlobalDBData::KFavouritesCount;
}

// The decoded identifier of a stored one; -1 when the text is not an identifier.
std::int32_t DecodeIDOrInvalid(const QString& id)
{
    try {
        return TLumetraDBValueConverter::DecodeID(id);
    } catch (const EConvertError&) {
        return -1;
    }
}

} // namespace

void TLumetraGlobalDBData::Initialize()
{
    std::vector<bool>& flags = FavouriteFlags();
    // Non-empty flags count as loaded, whether they were filled here or by SetFavourite.
    if (!flags.empty())
        return;
    flags.assign(KFavouritesCount, false);
    TDataSet favourites;
    // Reads favourites.db into a dataset of its own, not the favourites dataset the lists use.
    favourites.LoadFromFile(TLumetraPathManager::GetFavouritesDBFilePath());
    TField& id = favourites.FieldByName(u"ID");
    for (favourites.First(); !favourites.Eof(); favourites.Next())
        SetFavourite(DecodeIDOrInvalid(id.AsString()), true);
}

bool TLumetraGlobalDBData::IsFavourite(std::int32_t id)
{
    const std::vector<bool>& flags = FavouriteFlags();
    // The size check makes any call before the flags are filled answer false instead of indexing
    // an empty vector.
    return IsFavouriteIdInRange(id) && static_cast<std::size_t>(id) < flags.size() && flags[static_cast<std::size_t>(id)];
}

void TLumetraGlobalDBData::SetFavourite(std::int32_t id, bool favourite)
{
    std::vector<bool>& flags = FavouriteFlags();
    // Fills the flags when they are still empty, so that an id in range can be written.
    if (flags.empty())
        flags.assign(KFavouritesCount, false);
    if (IsFavouriteIdInRange(id))
        flags[static_cast<std::size_t>(id)] = favourite;
}

const std::vector<bool>& TLumetraGlobalDBData::FavouritesArray()
{
    return FavouriteFlags();
}

TCatalogueClone::TCatalogueClone(TDataSet& stationsDB)
{
    FClone.CloneCursor(stationsDB);
    // Gives the clone the catalogue's after-post handler, so a Post made through the clone, as
    // SetActiveBitrate does, saves stations.db the same way.
    FClone.SetAfterPost(stationsDB.AfterPost());
}

bool TCatalogueClone::Find(const QString& id)
{
    // The index is built only on the first Find, and only once per clone.
    if (!FIndexed) {
        FClone.AddIndex(QStringLiteral("PrimIDIndex"), QStringLiteral("ID"), {.Primary = true});
        FClone.SetIndexName(QStringLiteral("PrimIDIndex"));
        FIndexed = true;
    }
    return FClone.FindKey(id);
}

TCustomLumetraDBData::TCustomLumetraDBData(TDataSet& stationsDB, TDataSet& favouritesDB, TDataSet& historyDB,
                                           TDataSet& mappedDB)
    : FStationsDB(stationsDB), FFavouritesDB(favouritesDB), FHistoryDB(historyDB), FMappedDB(mappedDB)
{
    TLumetraGlobalDBData::Initialize();
}

TCustomLumetraDBData::~TCustomLumetraDBData()
{
    // The mapped dataset outlives this accessor, so its record filter is cleared here and cannot
    // be called after the accessor is gone.
    FMappedDB.SetOnFilterRecord(nullptr);
}

void TCustomLumetraDBData::SetStationsFilter(std::unique_ptr<TCustomStationsFilter> filter)
{
    FStationsFilter = std::move(filter);
}

void TCustomLumetraDBData::AttachCatalogueClone()
{
    FClone = std::make_unique<TCatalogueClone>(FStationsDB);
    // Dereferences the filter, so SetStationsFilter must come first, as it does in every
    // constructor that calls this.
    FStationsFilter->SetStationsDBClone(&FClone->DataSet());
    FStationsFilter->ExcludeMissingRecord();
}

TDataSet* TCustomLumetraDBData::StationsDBClone()
{
    return FClone ? &FClone->DataSet() : nullptr;
}

bool TCustomLumetraDBData::GoToRecord(int recNo)
{
    if (recNo != 0)
        FMappedDB.SetRecNo(recNo);
    // Without a clone, every record counts as available. With one, the answer is whether the row's
    // ID is in the catalogue. recNo 0 comes from index -1 and keeps the current record.
    return !FClone || FClone->Find(FMappedDB.FieldByName(u"ID").AsString());
}

QString TCustomLumetraDBData::ReadText(const char* fieldName, int index, TDataSet* dataSet)
{
    if (!GoToRecord(index + 1))
        return {};
    // For example, GetTitle(2) on the favourites makes record 3 current, checks that its station
    // is in the catalogue, and reads Title from the favourites dataset. A station that is not in
    // the catalogue gives empty text.
    return (dataSet ? *dataSet : FMappedDB).FieldByName(QString::fromLatin1(fieldName)).AsString();
}

QString TCustomLumetraDBData::ReadCatalogueText(const char* fieldName, int index, TDataSet* dataSet)
{
    // For the catalogue accessor the clone is null, so ReadText falls back to the mapped dataset,
    // which is stations.db itself.
    return ReadText(fieldName, index, dataSet ? dataSet : StationsDBClone());
}

std::int32_t TCustomLumetraDBData::GetAID(int index, TDataSet* dataSet)
{
    if (!GoToRecord(index + 1))
        return 0;
    // An unavailable station gives 0.
    return (dataSet ? *dataSet : FMappedDB).FieldByName(u"AID").AsInteger();
}

QString TCustomLumetraDBData::GetID(int index, TDataSet* dataSet) { return ReadText("ID", index, dataSet); }
QString TCustomLumetraDBData::GetCountry(int index, TDataSet* dataSet) { return ReadText("Country", index, dataSet); }
QString TCustomLumetraDBData::GetGenre(int index, TDataSet* dataSet) { return ReadText("Genre", index, dataSet); }
QString TCustomLumetraDBData::GetTitle(int index, TDataSet* dataSet) { return ReadText("Title", index, dataSet); }

QString TCustomLumetraDBData::GetBitrates(int index, TDataSet* dataSet)
{
    return ReadCatalogueText("Bitrates", index, dataSet);
}

QString TCustomLumetraDBData::GetActiveBitrate(int index, TDataSet* dataSet)
{
    return ReadCatalogueText("ActiveBitrate", index, dataSet);
}

void TCustomLumetraDBData::SetActiveBitrate(const QString& value, int index, TDataSet* dataSet)
{
    if (!GoToRecord(index + 1))
        return;
    // Writes to the given dataset first, then to the clone, and to the mapped dataset only when
    // there is no clone.
    TDataSet& target = dataSet ? *dataSet : (FClone ? FClone->DataSet() : FMappedDB);
    target.Edit();
    target.FieldByName(u"ActiveBitrate").SetAsString(value);
    target.Post();
}

void TCustomLumetraDBData::AddToFavouritesDB(int index)
{
    // The result is not checked: the favourite is taken from the mapped record even when its
    // station is missing from the catalogue.
    GoToRecord(index + 1);
    const QString id = FMappedDB.FieldByName(u"ID").AsString();
    TLumetraGlobalDBData::SetFavourite(DecodeIDOrInvalid(id), true);
    const QString country = FMappedDB.FieldByName(u"Country").AsString();
    const QString genre = FMappedDB.FieldByName(u"Genre").AsString();
    const QString title = FMappedDB.FieldByName(u"Title").AsString();
    // AID is left to auto-increment, so the newest favourite has the highest AID and comes first
    // in the descending AID index.
    FFavouritesDB.Append();
    FFavouritesDB.FieldByName(u"ID").SetAsString(id);
    FFavouritesDB.FieldByName(u"Country").SetAsString(country);
    FFavouritesDB.FieldByName(u"Genre").SetAsString(genre);
    FFavouritesDB.FieldByName(u"Title").SetAsString(title);
    FFavouritesDB.Post();
}

void TCustomLumetraDBData::RemoveFromFavouritesDB(int index)
{
    GoToRecord(index + 1);
    const QString id = FMappedDB.FieldByName(u"ID").AsString();
    TLumetraGlobalDBData::SetFavourite(DecodeIDOrInvalid(id), false);
    // The favourites list's filter may hide the record: look for it among all favourites.
    TDataSet allFavourites;
    // A separate cursor over the same favourites, without their filter, so hidden favourites can
    // be found.
    allFavourites.CloneCursor(FFavouritesDB);
    // Gives the cursor the favourites' after-delete handler, so the Delete still reports the
    // change and saves favourites.db.
    allFavourites.SetAfterDelete(FFavouritesDB.AfterDelete());
    if (allFavourites.Locate(u"ID", id))
        allFavourites.Delete();
}

TLumetraDBData::TLumetraDBData(TDataSet& stationsDB, TDataSet& favouritesDB, TDataSet& historyDB, TDataSet& mappedDB)
    : TCustomLumetraDBData(stationsDB, favouritesDB, historyDB, mappedDB)
{
    // The catalogue and the favourites use TStationsFilter. The history uses its own filter.
    SetStationsFilter(std::make_unique<TStationsFilter>(*this));
}

TLumetraStationsDBData::TLumetraStationsDBData(TDataSet& stationsDB, TDataSet& favouritesDB, TDataSet& historyDB)
    : TLumetraDBData(stationsDB, favouritesDB, historyDB, stationsDB)
{
    // Only the catalogue accessor prepares these facts. It has no clone, because its mapped
    // dataset is the catalogue itself.
    Filter().PrepareCatalogueFacts();
}

TLumetraFavouritesDBData::TLumetraFavouritesDBData(TDataSet& stationsDB, TDataSet& favouritesDB,
                                                   TDataSet& historyDB)
    : TLumetraDBData(stationsDB, favouritesDB, historyDB, favouritesDB)
{
    AttachCatalogueClone();
}

TLumetraHistoryDBData::TLumetraHistoryDBData(TDataSet& stationsDB, TDataSet& favouritesDB, TDataSet& historyDB)
    : TCustomLumetraDBData(stationsDB, favouritesDB, historyDB, historyDB)
{
    SetStationsFilter(std::make_unique<THistoryStationsFilter>(*this));
    // The filter is set first because AttachCatalogueClone uses it.
    AttachCatalogueClone();
}

TDateTime TLumetraHistoryDBData::GetLastPlayDateTime(int index)
{
    // Reads the history dataset directly: there is no catalogue lookup, so a station that left the
    // catalogue still gives its play time.
    FHistoryDB.SetRecNo(index + 1);
    return FHistoryDB.FieldByName(u"LastPlayDateTime").AsDateTime();
}

void TLumetraHistoryDBData::ClearHistory()
{
    FHistoryDB.EmptyDataSet();
    // Calls the after-delete handler by hand with the history dataset, so it runs once for the
    // whole clearing.
    if (const auto& afterDelete = FHistoryDB.AfterDelete())
        afterDelete(FHistoryDB);
}
