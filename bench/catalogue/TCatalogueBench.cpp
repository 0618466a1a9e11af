// Benchmarks of the station catalogue as the program uses it, on made-up catalogues of 30,000 and
// 300,000 stations written by the catalogue generator's code into a temporary user data folder:
// loading stations.db with its primary index, and the whole opening routine of a start; one
// application of the all-stations filter with a title search and every facet counted, through the
// real accessor (the first after opening, which also works out each record's facts, and a later one
// with another search text); and the resident memory of a process that holds the opened datasets and
// the accessor after one application.
//
// The memory figure comes from a child process (this program started with --measure-memory), so
// that what the other benchmarks allocated does not count.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "ProcessStatus.h"
#include "catalogue/TLumetraDBDataUnit.h"
#include "catalogue/TLumetraDataBasesUnit.h"
#include "catalogue_generator/TCatalogueFiles.h"
#include "catalogue_generator/TSyntheticCatalogue.h"
#include "core/TLumetraPathManagerUnit.h"
#include "localization/LumetraLocalizationUnit.h"

namespace {

using P = TLumetraPathManager;

constexpr std::uint32_t KSeed = 20261212;
const QString KFirstSearch = QStringLiteral("rock");
const QString KLaterSearch = QStringLiteral("радио");

QTemporaryDir& Root()
{
    static QTemporaryDir root;
    return root;
}

QString DataHome(int count)
{
    return Root().filePath(QString::number(count));
}

// Points XDG_DATA_HOME at a user data folder that holds a made-up catalogue of this size, written the
// first time it is asked for, with the empty templates in place of favourites, history and user
// stations as the installer leaves them.
void UseCatalogue(const QString& dataHome, int count)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    if (count == 0 || QFileInfo::exists(P::GetStationsDBFilePath()))
        return;
    const QString folder = P::GetUserDataFolderPath();
    WriteShippedData(MakeSyntheticCatalogue(count, KSeed), folder);
    using TPath = QString (*)();
    const std::pair<TPath, TPath> templates[] = {
        {&P::GetEmptyFavouritesDBFilePath, &P::GetFavouritesDBFilePath},
        {&P::GetEmptyHistoryDBFilePath, &P::GetHistoryDBFilePath},
        {&P::GetEmptyUserStationsDBFilePath, &P::GetUserStationsDBFilePath},
    };
    for (const auto& [empty, data] : templates)
        QFile::rename(folder + QFileInfo(empty()).fileName(), data());
}

std::unique_ptr<TLumetraStationsDBData> MakeStationsData(TLumetraDataBases& dataBases)
{
    return std::make_unique<TLumetraStationsDBData>(dataBases.StationsDB, dataBases.FavouritesDB,
                                                    dataBases.HistoryDB);
}

void Search(TLumetraStationsDBData& data, const QString& text)
{
    data.Filter().SetTitleFilter(text);
    data.Filter().ApplyFilter();
}

void BM_LoadStations(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    UseCatalogue(DataHome(count), count);
    const QString path = P::GetStationsDBFilePath();
    for (auto _ : state) {
        auto stations = std::make_unique<TDataSet>();
        stations->LoadFromFile(path);
        stations->AddIndex(QStringLiteral("PrimAIDIndex"), QStringLiteral("AID"), {.Primary = true});
        stations->SetIndexName(QStringLiteral("PrimAIDIndex"));
        benchmark::DoNotOptimize(stations->RecordCount());
        state.PauseTiming();
        stations.reset();
        state.ResumeTiming();
    }
    state.counters["FileMB"] = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

// The whole opening routine of a start: four files with their indexes and the backup copies.
void BM_OpenDataBases(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    UseCatalogue(DataHome(count), count);
    for (auto _ : state) {
        auto dataBases = std::make_unique<TLumetraDataBases>();
        dataBases->Open();
        state.PauseTiming();
        dataBases.reset();
        state.ResumeTiming();
    }
}

void BM_FirstFilterApplication(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    UseCatalogue(DataHome(count), count);
    TLumetraDataBases dataBases;
    dataBases.Open();
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto data = MakeStationsData(dataBases);
        data->Filter().SetTitleFilter(KFirstSearch);
        state.ResumeTiming();
        data->Filter().ApplyFilter();
        state.PauseTiming();
        rows = data->RecordCount();
        data.reset();
        state.ResumeTiming();
    }
    state.counters["Rows"] = rows;
}

// The all-stations accessor's creation, which works out every station's facts for the filter once.
void BM_CreateStationsAccessor(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    UseCatalogue(DataHome(count), count);
    TLumetraDataBases dataBases;
    dataBases.Open();
    for (auto _ : state) {
        auto data = MakeStationsData(dataBases);
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
}

void BM_LaterFilterApplication(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    UseCatalogue(DataHome(count), count);
    TLumetraDataBases dataBases;
    dataBases.Open();
    const auto data = MakeStationsData(dataBases);
    Search(*data, KFirstSearch);
    Search(*data, KLaterSearch);
    state.counters["Rows"] = data->RecordCount();
    bool first = true;
    for (auto _ : state) {
        Search(*data, first ? KFirstSearch : KLaterSearch);
        first = !first;
    }
}

void BM_ResidentMemory(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    UseCatalogue(DataHome(count), count);
    long long before = 0;
    long long after = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--measure-memory"), DataHome(count)});
        if (!child.waitForFinished(300000) || child.exitCode() != 0 ||
            std::sscanf(child.readAllStandardOutput().constData(), "%lld %lld", &before, &after) != 2) {
            state.SkipWithError("the measuring process failed");
            return;
        }
    }
    state.counters["RssMB"] = static_cast<double>(after) / 1024.0;
    state.counters["CatalogueMB"] = static_cast<double>(after - before) / 1024.0;
}

// The child of BM_ResidentMemory: prints the resident KiB before opening and after one application.
int MeasureMemory(const QString& dataHome)
{
    UseCatalogue(dataHome, 0);
    const long long before = ProcessStatusKiB("VmRSS");
    TLumetraDataBases dataBases;
    dataBases.Open();
    const auto data = MakeStationsData(dataBases);
    Search(*data, KFirstSearch);
    std::printf("%lld %lld\n", before, ProcessStatusKiB("VmRSS"));
    return 0;
}

} // namespace

BENCHMARK(BM_LoadStations)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDataBases)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFilterApplication)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateStationsAccessor)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaterFilterApplication)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentMemory)->Arg(30000)->Arg(300000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir noLanguages;
    LocalizationManager = std::make_unique<TLumetraLocalizationManager>(noLanguages.path());
    LocalizationManager->SetActiveLCID(0);
    int result = 0;
    if (argc == 3 && qstrcmp(argv[1], "--measure-memory") == 0) {
        result = MeasureMemory(QFile::decodeName(argv[2]));
    } else {
        benchmark::Initialize(&argc, argv);
        result = benchmark::ReportUnrecognizedArguments(argc, argv) ? 1 : 0;
        if (result == 0)
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    LocalizationManager.reset();
    return result;
}
