// Benchmarks of the dataset layer on a realistic station catalogue of 30,000 and 300,000 records:
// loading the file with its primary index, one filter application with a title search and facet
// counts, saving, building a text index on a clone, and row access by record number.

#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <random>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "ProcessStatus.h"
#include "platform/dataset/TDataSet.h"

namespace {

// Titles are built from random picks of these words, so the search text "rock" matches some titles
// in any case; the list mixes Latin and Cyrillic words so that lower-casing and case-insensitive
// search meet non-ASCII text.
const QStringList KWords = {
    QStringLiteral("Radio"),   QStringLiteral("Rock"), QStringLiteral("FM"),       QStringLiteral("Jazz"),
    QStringLiteral("Classic"), QStringLiteral("Hits"), QStringLiteral("Дорожное"), QStringLiteral("Радио"),
    QStringLiteral("Lounge"),  QStringLiteral("Deep"), QStringLiteral("House"),    QStringLiteral("Chillout"),
    QStringLiteral("News"),    QStringLiteral("Talk"), QStringLiteral("Metal"),    QStringLiteral("Country"),
    QStringLiteral("Best"),    QStringLiteral("of"),   QStringLiteral("the"),      QStringLiteral("80s"),
    QStringLiteral("Party"),   QStringLiteral("Дача"), QStringLiteral("Love"),     QStringLiteral("Relax"),
};
// Space-separated bitrate lists in the form CountBitrates splits; for example "32 64 128" adds two
// to the first facet range and one to the second.
const QStringList KBitrates = {QStringLiteral("64 128"),  QStringLiteral("128"), QStringLiteral("32 64 128"),
                               QStringLiteral("192 320"), QStringLiteral("96"),  QStringLiteral("128 256")};

QTemporaryDir& Folder()
{
    // Static so that both catalogue files outlive each benchmark; the folder and its files are
    // removed when the program exits.
    static QTemporaryDir folder;
    return folder;
}

QString CatalogueFile(std::int64_t records)
{
    // For example 30000 gives "stations-30000.db" inside the temporary folder.
    return Folder().filePath(QStringLiteral("stations-%1.db").arg(records));
}

QString Hex(int value, int digits)
{
    // Zero-padded upper-case hex, for example Hex(255, 4) gives "00FF"; upper case matters because
    // ParseHex4 accepts only 'A' to 'F'.
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

TFieldDefs CatalogueDefs()
{
    TFieldDefs defs;
    defs.Add(QStringLiteral("AID"), TFieldType::ftAutoInc);
    defs.Add(QStringLiteral("ID"), TFieldType::ftString, 6);
    defs.Add(QStringLiteral("Title"), TFieldType::ftString, 100);
    defs.Add(QStringLiteral("Country"), TFieldType::ftString, 4);
    defs.Add(QStringLiteral("Genre"), TFieldType::ftString, 4);
    defs.Add(QStringLiteral("Bitrates"), TFieldType::ftString, 40);
    defs.Add(QStringLiteral("ActiveBitrate"), TFieldType::ftString, 4);
    defs.Add(QStringLiteral("LastPlayDateTime"), TFieldType::ftDateTime);
    defs.Add(QStringLiteral("StreamURL"), TFieldType::ftString);
    return defs;
}

void WriteCatalogue(std::int64_t records)
{
    // Seeded with the record count, so each catalogue size gets the same content on every run.
    std::mt19937 random(static_cast<unsigned>(records));
    TDataSet dataSet;
    dataSet.FieldDefs() = CatalogueDefs();
    dataSet.CreateDataSet();
    TField& id = dataSet.FieldByName(u"ID");
    TField& title = dataSet.FieldByName(u"Title");
    TField& country = dataSet.FieldByName(u"Country");
    TField& genre = dataSet.FieldByName(u"Genre");
    TField& bitrates = dataSet.FieldByName(u"Bitrates");
    TField& activeBitrate = dataSet.FieldByName(u"ActiveBitrate");
    TField& lastPlay = dataSet.FieldByName(u"LastPlayDateTime");
    TField& streamUrl = dataSet.FieldByName(u"StreamURL");
    for (std::int64_t i = 0; i < records; ++i) {
        dataSet.Append();
        // XOR with a constant keeps IDs unique, since XOR is reversible; record 0 gets "05A5A5",
        // the key BM_CloneWithTextIndex looks up.
        id.SetAsString(Hex(static_cast<int>(i) ^ 0x5A5A5, 6));
        QString text;
        // The length bound is redrawn on every check, somewhere from 20 to 39, so titles stop at a
        // varying length of at least 20 characters before trimming.
        while (text.size() < 20 + static_cast<int>(random() % 20))
            text += KWords[static_cast<int>(random() % KWords.size())] + QLatin1Char(' ');
        title.SetAsString(text.trimmed());
        // Countries are 200 codes and genres 60, each index XORed with its own constant;
        // TFacetFilter's position table reverses this to get the index back.
        country.SetAsString(Hex(static_cast<int>(random() % 200) ^ 0x3C3C, 4));
        genre.SetAsString(Hex(static_cast<int>(random() % 60) ^ 0x1E1E, 4));
        bitrates.SetAsString(KBitrates[static_cast<int>(random() % KBitrates.size())]);
        // Only about one record in ten gets an active bitrate; the others leave the field unset.
        if (random() % 10 == 0)
            activeBitrate.SetAsString(QStringLiteral("128"));
        lastPlay.SetAsDateTime(45000.0 + static_cast<double>(random() % 100000) / 100.0);
        streamUrl.SetAsString(QStringLiteral("http://stream%1.example.net:8000/live").arg(i));
        dataSet.Post();
    }
    dataSet.SaveToFile(CatalogueFile(records));
}

void LoadCatalogue(TDataSet& dataSet, std::int64_t records)
{
    dataSet.LoadFromFile(CatalogueFile(records));
    // Every benchmark opens the catalogue this way, so load timings include building the primary
    // AID index.
    dataSet.AddIndex(QStringLiteral("PrimAIDIndex"), QStringLiteral("AID"), {.Primary = true});
    dataSet.SetIndexName(QStringLiteral("PrimAIDIndex"));
}

// Four hexadecimal digits to a number, -1 for anything else.
int ParseHex4(QStringView text)
{
    if (text.size() != 4)
        return -1;
    int value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Only '0' to '9' and upper-case 'A' to 'F' count as digits; for example "3C3D" gives
        // 15421, and "3c3d" gives -1.
        const int digit = u >= '0' && u <= '9' ? u - '0' : (u >= 'A' && u <= 'F' ? u - 'A' + 10 : -1);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The faceted record test the catalogue's stations filter performs: a title search, country,
// genre and bitrate matches, and the three facet counts, reading fields through cached TFields.
// The title search runs on titles lower-cased once per load (by AID), since lower-casing or
// case-folding 300,000 titles in every pass alone costs more than the whole budget.
class TFacetFilter
{
public:
    TFacetFilter(TDataSet& dataSet, bool useLoweredTitles)
        : FAID(dataSet.FieldByName(u"AID")), FTitle(dataSet.FieldByName(u"Title")),
          FCountry(dataSet.FieldByName(u"Country")), FGenre(dataSet.FieldByName(u"Genre")),
          FBitrates(dataSet.FieldByName(u"Bitrates")), FUseLoweredTitles(useLoweredTitles)
    {
        // -1 marks any code that no record was given. Country codes fall in 0x3C00 to 0x3CFF and
        // genre codes in 0x1E00 to 0x1E3F, so one table serves both without overlap.
        FPosition.fill(-1);
        for (int i = 0; i < 200; ++i)
            FPosition[static_cast<std::size_t>(i ^ 0x3C3C)] = i;
        for (int i = 0; i < 60; ++i)
            FPosition[static_cast<std::size_t>(i ^ 0x1E1E)] = i;
        if (useLoweredTitles)
            FLoweredTitles = LowerTitles(dataSet);
    }

    static std::vector<QString> LowerTitles(TDataSet& dataSet)
    {
        const QLocale locale;
        // Indexed by AID, so sized one past the record count to hold AIDs from 1 to RecordCount;
        // slot 0 stays empty.
        std::vector<QString> lowered(static_cast<std::size_t>(dataSet.RecordCount()) + 1);
        TField& aid = dataSet.FieldByName(u"AID");
        TField& title = dataSet.FieldByName(u"Title");
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            lowered[static_cast<std::size_t>(aid.AsInteger())] = locale.toLower(title.AsString());
        return lowered;
    }

    // Test only ever increments the facet counters, so each filter pass must start from zero.
    void Reset()
    {
        FCountries.fill(0);
        FGenres.fill(0);
        FBitrateRanges.fill(0);
    }

    bool Test()
    {
        // The lowered path looks up the title lower-cased at construction by AID and does a
        // case-sensitive contains, so FSearch must already be lower case.
        const bool t =
            FUseLoweredTitles
                ? QStringView(FLoweredTitles[static_cast<std::size_t>(FAID.AsInteger())]).contains(FSearch)
                : FTitle.AsStringView().contains(FSearch, Qt::CaseInsensitive);
        const int country = Position(FCountry.AsStringView());
        const int genre = Position(FGenre.AsStringView());
        // A negative choice means no country or genre is chosen, so every record passes that
        // facet.
        const bool c = FCountryChoice < 0 || country == FCountryChoice;
        const bool g = FGenreChoice < 0 || genre == FGenreChoice;
        const bool b = true;
        // Each facet is counted with every condition except its own, so the counts show what
        // picking another country or genre would yield; bitrates are counted under both choices.
        if (t && g && b && country >= 0)
            ++FCountries[static_cast<std::size_t>(country)];
        if (t && c && b && genre >= 0)
            ++FGenres[static_cast<std::size_t>(genre)];
        if (t && c && g)
            CountBitrates(FBitrates.AsStringView());
        return t && c && g && b;
    }

    QString FSearch = QStringLiteral("rock");
    // Country index 7, not a raw code: Position turns each record's code into its index first.
    int FCountryChoice = 7;
    int FGenreChoice = -1;

private:
    int Position(QStringView hex) const
    {
        const int value = ParseHex4(hex);
        return value < 0 ? -1 : FPosition[static_cast<std::size_t>(value)];
    }

    void CountBitrates(QStringView text)
    {
        // toInt gives 0 for a piece that is not a number, and 0, like anything above 320, falls in
        // no range and is not counted.
        for (const QStringView piece : text.tokenize(u' ')) {
            const int bitrate = piece.toInt();
            if (bitrate >= 8 && bitrate <= 64)
                ++FBitrateRanges[0];
            else if (bitrate > 64 && bitrate <= 128)
                ++FBitrateRanges[1];
            else if (bitrate > 128 && bitrate <= 320)
                ++FBitrateRanges[2];
        }
    }

    TField& FAID;
    TField& FTitle;
    TField& FCountry;
    TField& FGenre;
    TField& FBitrates;
    bool FUseLoweredTitles;
    std::vector<QString> FLoweredTitles;
    std::array<int, 65536> FPosition{};
    std::array<int, 200> FCountries{};
    std::array<int, 60> FGenres{};
    std::array<int, 3> FBitrateRanges{};
};

void BM_LoadedMemory(benchmark::State& state)
{
    for (auto _ : state) {
        // Read inside the loop so that the growth covers only this load; ProcessStatusKiB supplies
        // the resident figure.
        const long long before = ProcessStatusKiB("VmRSS");
        TDataSet dataSet;
        LoadCatalogue(dataSet, state.range(0));
        const long long after = ProcessStatusKiB("VmRSS");
        state.counters["rss_MiB"] = static_cast<double>(after) / 1024.0;
        state.counters["rss_growth_MiB"] = static_cast<double>(after - before) / 1024.0;
    }
}

void BM_LoadWithPrimaryIndex(benchmark::State& state)
{
    // The dataset is destroyed at the end of each iteration, inside timing, so freeing it counts
    // too.
    for (auto _ : state) {
        TDataSet dataSet;
        LoadCatalogue(dataSet, state.range(0));
        benchmark::DoNotOptimize(dataSet.RecordCount());
    }
    state.counters["file_MiB"] = static_cast<double>(QFile(CatalogueFile(state.range(0))).size()) / 1048576.0;
}

// Arg 1: 1 = the title search runs on titles lower-cased at load, 0 = case-insensitive search
// of the stored titles in every pass.
void BM_FilterApplication(benchmark::State& state)
{
    TDataSet dataSet;
    LoadCatalogue(dataSet, state.range(0));
    // The second argument picks the title search mode; with 1 the one-off lower-casing happens
    // here, outside timing, and BM_LowerTitlesOnce measures it.
    TFacetFilter filter(dataSet, state.range(1) == 1);
    std::int64_t calls = 0;
    dataSet.SetOnFilterRecord([&](TDataSet&, bool& accept) {
        ++calls;
        accept = filter.Test();
    });
    for (auto _ : state) {
        filter.Reset();
        // Turning filtering off and on forces a full pass that calls the callback for each record.
        dataSet.SetFiltered(false);
        dataSet.SetFiltered(true);
    }
    state.counters["visible"] = dataSet.RecordCount();
    // Calls are counted only during timed passes, so this gives records examined per pass.
    state.counters["calls_per_pass"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
}

// The layer's own share of a pass: the callback only reads five fields.
void BM_FilterPassReadingFields(benchmark::State& state)
{
    TDataSet dataSet;
    LoadCatalogue(dataSet, state.range(0));
    TField& aid = dataSet.FieldByName(u"AID");
    TField& title = dataSet.FieldByName(u"Title");
    TField& country = dataSet.FieldByName(u"Country");
    TField& genre = dataSet.FieldByName(u"Genre");
    TField& bitrates = dataSet.FieldByName(u"Bitrates");
    qsizetype sum = 0;
    dataSet.SetOnFilterRecord([&](TDataSet&, bool& accept) {
        sum += aid.AsInteger() + title.AsStringView().size() + country.AsStringView().size() +
               genre.AsStringView().size() + bitrates.AsStringView().size();
        // Acceptance depends on the running sum, so every field read feeds the result and leaves a
        // mix of visible and hidden rows.
        accept = (sum & 1) == 0;
    });
    for (auto _ : state) {
        dataSet.SetFiltered(false);
        dataSet.SetFiltered(true);
    }
    benchmark::DoNotOptimize(sum);
}

void BM_LowerTitlesOnce(benchmark::State& state)
{
    TDataSet dataSet;
    LoadCatalogue(dataSet, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(TFacetFilter::LowerTitles(dataSet).size());
}

void BM_Save(benchmark::State& state)
{
    TDataSet dataSet;
    LoadCatalogue(dataSet, state.range(0));
    const QString target = Folder().filePath(QStringLiteral("saved.db"));
    // Each iteration overwrites the same file.
    for (auto _ : state)
        dataSet.SaveToFile(target);
}

void BM_CloneWithTextIndex(benchmark::State& state)
{
    TDataSet dataSet;
    LoadCatalogue(dataSet, state.range(0));
    for (auto _ : state) {
        TDataSet clone;
        clone.CloneCursor(dataSet);
        clone.AddIndex(QStringLiteral("PrimIDIndex"), QStringLiteral("ID"), {.Primary = true});
        clone.SetIndexName(QStringLiteral("PrimIDIndex"));
        // "05A5A5" is the ID of the first record written, so the lookup finds a key.
        benchmark::DoNotOptimize(clone.FindKey(QStringLiteral("05A5A5")));
    }
}

void BM_FilteredRowByRecNo(benchmark::State& state)
{
    TDataSet dataSet;
    LoadCatalogue(dataSet, state.range(0));
    dataSet.SetOnFilterRecord(
        [](TDataSet& filtered, bool& accept) { accept = filtered.FieldByName(u"AID").AsInteger() % 3 != 0; });
    dataSet.SetFiltered(true);
    TField& title = dataSet.FieldByName(u"Title");
    std::mt19937 random(1);
    const auto count = static_cast<unsigned>(dataSet.RecordCount());
    for (auto _ : state) {
        // Record numbers run from 1 to the visible count.
        dataSet.SetRecNo(static_cast<int>(random() % count) + 1);
        benchmark::DoNotOptimize(title.AsStringView().size());
    }
}

} // namespace

BENCHMARK(BM_LoadedMemory)->Arg(300000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWithPrimaryIndex)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPassReadingFields)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);
// Arguments are record count and title mode; the 300,000-record run with mode 0 gives the
// comparison for the lowered-title search.
BENCHMARK(BM_FilterApplication)
    ->Args({30000, 1})
    ->Args({300000, 1})
    ->Args({300000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowerTitlesOnce)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloneWithTextIndex)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);
// No unit is set, so this reports in the library's default time unit.
BENCHMARK(BM_FilteredRowByRecNo)->Arg(300000);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Written after argument checking and before any benchmark runs, because every benchmark loads
    // these files; both sizes are written whatever filter the command line gives.
    for (const std::int64_t records : {30000, 300000})
        WriteCatalogue(records);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
