#include "catalogue/TStationsFilterUnit.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "catalogue/TLumetraDBDataUnit.h"

namespace {

constexpr int KFilterDelayMs = 250;

} // namespace

// What the record test needs of one catalogue station, worked out once per record: the positions of
// its country and genre in the lists, which bitrate ranges it lies in and how many of its bitrates
// each range counts, and its lower-cased title. The catalogue's titles, countries, genres and
// bitrates do not change while it is open (only the chosen bitrate does), so the facts stay valid.
class TStationsFacts
{
public:
    struct TFacts
    {
        std::int32_t Country = -1;
        std::int32_t Genre = -1;
        std::array<std::uint16_t, 3> RangeCounts{}; // bitrates counted in each range
        std::uint8_t RangeHits = 0;                 // bit i: some bitrate lies in range i
        bool Known = false;
        std::uint32_t TitleOffset = 0;
        std::uint32_t TitleLength = 0;
    };

    // The facts of the record under test, computed the first time its AID is seen.
    const TFacts& Get(TLumetraDBData& data, std::int32_t aid)
    {
        TFacts& facts = Slot(data, aid);
        if (!facts.Known) {
            QString title;
            facts = Compute(data, title);
            facts.TitleOffset = static_cast<std::uint32_t>(FLowerTitles.size());
            FLowerTitles += title;
        }
        return facts;
    }

    // The facts of the record under test, without keeping them; its lower-cased title goes to title.
    static TFacts Compute(TLumetraDBData& data, QString& title)
    {
        TFacts facts;
        facts.Known = true;
        facts.Country = data.Countries().IndexOfEncodedValue(data.GetCountry(-1));
        facts.Genre = data.Genres().IndexOfEncodedValue(data.GetGenre(-1));
        const TBitratesArray& ranges = data.Bitrates();
        for (int bitrate : TBitratesArray::StringToArray(data.GetBitrates(-1))) {
            bool counted = false;
            for (int i = 0; i < ranges.Count(); ++i) {
                if (ranges.Items(i).Low <= bitrate && bitrate <= ranges.Items(i).High) {
                    facts.RangeHits |= static_cast<std::uint8_t>(1u << i);
                    if (!counted)
                        ++facts.RangeCounts[static_cast<std::size_t>(i)];
                    counted = true;
                }
            }
        }
        title = LowerTitle(data.GetTitle(-1));
        facts.TitleLength = static_cast<std::uint32_t>(title.size());
        return facts;
    }

    QStringView Title(const TFacts& facts) const
    {
        return QStringView(FLowerTitles).mid(facts.TitleOffset, facts.TitleLength);
    }

private:
    // AIDs are the catalogue's running numbers, so a vector holds them; an AID far outside the
    // record count (a strange file) goes to a map instead of growing the vector.
    TFacts& Slot(TLumetraDBData& data, std::int32_t aid)
    {
        const qsizetype limit = 4 * static_cast<qsizetype>(data.MappedDB().RecordCount()) + 1024;
        if (aid < 0 || aid > limit)
            return FOutliers[aid];
        const auto slot = static_cast<std::size_t>(aid);
        if (slot >= FByAID.size())
            FByAID.resize(std::max(slot + 1, static_cast<std::size_t>(data.MappedDB().RecordCount()) + 1));
        return FByAID[slot];
    }

    std::vector<TFacts> FByAID;
    std::unordered_map<std::int32_t, TFacts> FOutliers;
    QString FLowerTitles; // every cached title, lower-cased, one after another
};

QString LowerTitle(const QString& text)
{
    return text.toLower();
}

TCustomFilter::TCustomFilter()
{
    FFilterTimer.setSingleShot(true);
    FFilterTimer.setInterval(KFilterDelayMs);
    QObject::connect(&FFilterTimer, &QTimer::timeout, [this] { ApplyFilter(); });
}

TCustomFilter::~TCustomFilter() = default;

void TCustomFilter::Filter()
{
    FFilterTimer.start(); // restarts a running timer
}

void TCustomFilter::DataFiltered()
{
    if (FOnDataFiltered)
        FOnDataFiltered();
}

void TCustomFilter::ApplyToDataSet(TDataSet& dataSet)
{
    if (!dataSet.Active())
        return;
    dataSet.SetFiltered(false);
    dataSet.SetFiltered(true);
    DataFiltered();
}

TCustomStationsFilter::TCustomStationsFilter(TCustomLumetraDBData& parent) : FParent(parent) {}

TCustomStationsFilter::~TCustomStationsFilter() = default;

void TCustomStationsFilter::InstallRecordTest()
{
    FParent.MappedDB().SetOnFilterRecord([this](TDataSet& dataSet, bool& accept) { OnFilterRecord(dataSet, accept); });
}

void TCustomStationsFilter::ApplyFilter()
{
    ResetCountedFacets();
    ApplyToDataSet(FParent.MappedDB());
}

void TCustomStationsFilter::ResetCountedFacets()
{
    if (IfCountCountries)
        FParent.Countries().ResetCounters();
    if (IfCountGenres)
        FParent.Genres().ResetCounters();
}

void TCustomStationsFilter::RefreshCounters()
{
    ResetOwnFacet();
    ResetCountries();
    ResetGenres();
    Filter();
}

void TCustomStationsFilter::ResetCountries()
{
    FParent.Countries().ResetCounters();
    IfCountCountries = true;
}

void TCustomStationsFilter::ResetGenres()
{
    FParent.Genres().ResetCounters();
    IfCountGenres = true;
}

void TCustomStationsFilter::SetTitleFilter(const QString& value)
{
    if (value == FTitleFilter)
        return;
    FTitleFilter = value;
    FLowerTitleFilter = LowerTitle(value);
    ResetOwnFacet();
    ResetCountries();
    ResetGenres();
    Filter();
}

void TCustomStationsFilter::SetCountryID(int value)
{
    if (value == FCountryID)
        return;
    FCountryID = value;
    ResetOwnFacet();
    ResetGenres();
    IfCountCountries = false;
    if (FOnCountryIDSet)
        FOnCountryIDSet();
    Filter();
}

void TCustomStationsFilter::SetGenreID(int value)
{
    if (value == FGenreID)
        return;
    FGenreID = value;
    ResetOwnFacet();
    ResetCountries();
    IfCountGenres = false;
    if (FOnGenreIDSet)
        FOnGenreIDSet();
    Filter();
}

void TCustomStationsFilter::SetOwnFacetChoice(int& choice, bool& countOwnFacet, int value)
{
    if (value == choice)
        return;
    choice = value;
    ResetCountries();
    ResetGenres();
    countOwnFacet = false;
    Filter();
}

bool TCustomStationsFilter::IsInCatalogue()
{
    return FParent.GoToRecord(0);
}

void TCustomStationsFilter::ExcludeMissingRecord()
{
    FParent.MappedDB().SetOnFilterRecord([this](TDataSet&, bool& accept) { accept = IsInCatalogue(); });
    TCustomStationsFilter::ApplyFilter();
    InstallRecordTest();
}

TStationsFilter::TStationsFilter(TLumetraDBData& parent) : TCustomStationsFilter(parent), FData(parent)
{
    InstallRecordTest();
}

TStationsFilter::~TStationsFilter() = default;

void TStationsFilter::ApplyFilter()
{
    if (!FStationsDBClone && !FFacts)
        FFacts = std::make_unique<TStationsFacts>();
    TCustomStationsFilter::ApplyFilter();
}

void TStationsFilter::ResetCountedFacets()
{
    TCustomStationsFilter::ResetCountedFacets();
    if (IfCountBitrates)
        FData.Bitrates().ResetCounters();
}

void TStationsFilter::ResetOwnFacet()
{
    FData.Bitrates().ResetCounters();
    IfCountBitrates = true;
}

void TStationsFilter::SetBitrateID(int value)
{
    SetOwnFacetChoice(FBitrateID, IfCountBitrates, value);
}

void TStationsFilter::OnFilterRecord(TDataSet& dataSet, bool& accept)
{
    accept = false;
    if (FStationsDBClone && !IsInCatalogue())
        return;
    TStationsFacts::TFacts computed;
    QString computedTitle;
    const TStationsFacts::TFacts* found = nullptr;
    QStringView title;
    if (FFacts) {
        found = &FFacts->Get(FData, dataSet.FieldByName(u"AID").AsInteger());
        title = FFacts->Title(*found);
    } else {
        computed = TStationsFacts::Compute(FData, computedTitle);
        found = &computed;
        title = computedTitle;
    }
    const TStationsFacts::TFacts& facts = *found;

    const bool t = FLowerTitleFilter.isEmpty() || title.contains(FLowerTitleFilter);
    const bool c = FCountryID == -1 || facts.Country == FCountryID;
    const bool g = FGenreID == -1 || facts.Genre == FGenreID;
    const bool b = FBitrateID == -1 || (FBitrateID >= 0 && FBitrateID < 8 && (facts.RangeHits >> FBitrateID & 1u));
    if (t && IfCountCountries && g && b && facts.Country >= 0)
        ++FData.Countries().Items(facts.Country).Counter;
    if (t && IfCountGenres && c && b && facts.Genre >= 0)
        ++FData.Genres().Items(facts.Genre).Counter;
    if (t && IfCountBitrates && c && g)
        for (int i = 0; i < FData.Bitrates().Count(); ++i)
            FData.Bitrates().Items(i).Counter += facts.RangeCounts[static_cast<std::size_t>(i)];
    accept = t && c && g && b;
}

THistoryStationsFilter::THistoryStationsFilter(TLumetraHistoryDBData& parent)
    : TCustomStationsFilter(parent), FData(parent)
{
    InstallRecordTest();
}

void THistoryStationsFilter::ResetCountedFacets()
{
    TCustomStationsFilter::ResetCountedFacets();
    if (IfCountTimes)
        FData.Times().ResetCounters();
}

void THistoryStationsFilter::ResetOwnFacet()
{
    FData.Times().ResetCounters();
    IfCountTimes = true;
}

void THistoryStationsFilter::SetTimeID(int value)
{
    SetOwnFacetChoice(FTimeID, IfCountTimes, value);
}

void THistoryStationsFilter::OnFilterRecord(TDataSet& dataSet, bool& accept)
{
    accept = false;
    if (!IsInCatalogue())
        return;
    const QDate today = QDate::currentDate();
    const TDateTime played = dataSet.FieldByName(u"LastPlayDateTime").AsDateTime();
    const int country = FData.Countries().IndexOfEncodedValue(FData.GetCountry(-1));
    const int genre = FData.Genres().IndexOfEncodedValue(FData.GetGenre(-1));
    const bool t = FLowerTitleFilter.isEmpty() || LowerTitle(FData.GetTitle(-1)).contains(FLowerTitleFilter);
    const bool c = FCountryID == -1 || country == FCountryID;
    const bool g = FGenreID == -1 || genre == FGenreID;
    const bool m = FTimeID == -1 || (FTimeID >= 0 && FTimeID < FData.Times().Count() &&
                                     FData.Times().Items(FTimeID).IsAcceptValue(played, today));
    if (t && IfCountCountries && g && m && country >= 0)
        ++FData.Countries().Items(country).Counter;
    if (t && IfCountGenres && c && m && genre >= 0)
        ++FData.Genres().Items(genre).Counter;
    if (t && IfCountTimes && c && g)
        FData.Times().CountDateTime(played, today);
    accept = t && c && g && m;
}
