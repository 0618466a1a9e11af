/*
 * Creates the files of round zero and, after a kill, reads back which round each save reached,
 * collecting as damage every file that does not open or disagrees with the others.
 * CheckKillTrialFiles first runs the catalogue recovery as a start does. It then counts the
 * records of each data file and reads the single element of the country and genre lists and the
 * registry value. Only when all of them read does it compare them. TKillTrialState keeps those
 * counts; Rounds turns them into one round per save, in the order the child saves, and NextRound
 * tells the child where to resume.
 */
#include "TKillTrialFiles.h"

#include <QDir>
#include <QFile>

#include "catalogue/TCatalogueDocumentsUnit.h"
#include "catalogue/TCatalogueReplacementUnit.h"
#include "catalogue/TLumetraDBStructureUnit.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "catalogue/TRadiostationParamsArrayUnit.h"
#include "core/TLumetraPathManagerUnit.h"
#include "platform/dataset/TDataSet.h"
#include "platform/registry/TRegistry.h"
#include "platform/registry/TRegistryHive.h"

namespace {

using P = TLumetraPathManager;

void CreateEmpty(const TFieldDefs& defs, const QString& path)
{
    TDataSet dataSet;
    dataSet.FieldDefs() = defs;
    dataSet.CreateDataSet();
    dataSet.SaveToFile(path);
}

// Returns the record count of the data file, or -1 with a damage line naming what when loading
// throws.
int RecordsOf(const QString& path, const QString& what, QStringList& damage)
{
    try {
        TDataSet dataSet;
        dataSet.LoadFromFile(path);
        return dataSet.RecordCount();
    } catch (const std::exception& error) {
        damage << what + QStringLiteral(" does not open: ") + QString::fromUtf8(error.what());
        return -1;
    }
}

// The id of the single element of a country or genre list, or -1 (with the damage) when it is not one.
int ListRound(const QString& path, TRadiostationParam kind, QStringList& damage)
{
    QFile file(path);
    const QString name = QFileInfo(path).fileName();
    QString reason;
    if (!file.open(QIODevice::ReadOnly) || !CheckListDocument(file.readAll(), kind, reason)) {
        damage << name + QStringLiteral(" does not open: ") + reason;
        return -1;
    }
    const std::unique_ptr<TFileListParamObjectArray> list =
        kind == ftCountry ? std::unique_ptr<TFileListParamObjectArray>(new TCountriesArray(path))
                          : std::unique_ptr<TFileListParamObjectArray>(new TGenresArray(path));
    // Each list written here holds one element whose id is its round, so any other count means the
    // file is not one whole list.
    if (list->Count() != 1) {
        damage << name + QStringLiteral(" reads with %1 elements").arg(list->Count());
        return -1;
    }
    using C = TLumetraDBValueConverter;
    const QString encoded = list->Items(0).EncodedValue;
    return kind == ftCountry ? C::DecodeCountryID(encoded) : C::DecodeGenreID(encoded);
}

int RegistryRound(QStringList& damage)
{
    const QDir folder = QFileInfo(TRegistryHive::HiveFilePath()).dir();
    TRegistry registry;
    // A hive file moved aside means a load found the hive damaged, which counts as damage by
    // itself.
    if (!folder.entryList({"registry.hive.damaged-*"}, QDir::Files).isEmpty()) {
        damage << QStringLiteral("the registry hive was damaged and moved aside");
        return -1;
    }
    // A missing key or value reads as round 0.
    if (!registry.OpenKeyReadOnly(KKillTrialsKey) || !registry.ValueExists(KKillTrialsValue))
        return 0;
    return registry.ReadInteger(KKillTrialsValue);
}

} // namespace

QList<int> TKillTrialState::Rounds() const
{
    const int replaced = Country;
    // Each round posts one station and its replacement adds one more, so Stations is 2r-1 after
    // round r's post and 2r after its replacement; (5+1)/2 and (6+1)/2 both give round 3.
    const int posted = (Stations + 1) / 2;
    // The rounds are in the order the child saves within a round, so in an undamaged state the
    // list never rises and its ends differ by at most one.
    return {Favourites, History, UserStations, Registry, posted, replaced};
}

int TKillTrialState::NextRound() const
{
    const QList<int> rounds = Rounds();
    // Equal ends mean every save finished the round, so the next one starts; otherwise the earlier
    // saves are ahead and the round of the first is completed, e.g. {3,3,2,2,2,2} resumes at 3.
    return rounds.first() == rounds.last() ? rounds.first() + 1 : rounds.first();
}

QString TKillTrialState::ToString() const
{
    return QStringLiteral("favourites %1, history %2, user stations %3, registry %4, stations %5, country %6, "
                          "genre %7")
        .arg(Favourites)
        .arg(History)
        .arg(UserStations)
        .arg(Registry)
        .arg(Stations)
        .arg(Country)
        .arg(Genre);
}

void CreateRoundZeroFiles()
{
    QDir().mkpath(P::GetUserDataFolderPath());
    CreateEmpty(StationsDBFieldDefs(), P::GetStationsDBFilePath());
    CreateEmpty(FavouritesDBFieldDefs(), P::GetFavouritesDBFilePath());
    CreateEmpty(HistoryDBFieldDefs(), P::GetHistoryDBFilePath());
    CreateEmpty(UserStationsDBFieldDefs(), P::GetUserStationsDBFilePath());
    for (const QString& path : {P::GetCountryDBFilePath(), P::GetGenreDBFilePath()}) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // The lists start at id 0, matching the registry value 0 and the empty stations file of
        // round zero.
        file.write(R"([{"id":0,"nm":"Round 0"}])");
    }
    TRegistry registry;
    registry.OpenKey(KKillTrialsKey, true);
    registry.WriteInteger(KKillTrialsValue, 0);
}

TKillTrialState CheckKillTrialFiles()
{
    // Recovery runs first, so the files are judged as a start would leave them.
    RecoverInterruptedCatalogueUpdate();
    TKillTrialState state;
    state.Favourites = RecordsOf(P::GetFavouritesDBFilePath(), "favourites.db", state.Damage);
    state.History = RecordsOf(P::GetHistoryDBFilePath(), "history.db", state.Damage);
    state.UserStations = RecordsOf(P::GetUserStationsDBFilePath(), "userstations.db", state.Damage);
    state.Stations = RecordsOf(P::GetStationsDBFilePath(), "stations.db", state.Damage);
    for (const QString& backup : {P::GetStationsDBBackupFilePath(), P::GetFavouritesDBBackupFilePath(),
                                  P::GetHistoryDBBackupFilePath(), P::GetUserStationsDBBackupFilePath()})
        if (QFile::exists(backup))
            RecordsOf(backup, QStringLiteral("the backup ") + QFileInfo(backup).fileName(), state.Damage);
    state.Country = ListRound(P::GetCountryDBFilePath(), ftCountry, state.Damage);
    state.Genre = ListRound(P::GetGenreDBFilePath(), ftGenre, state.Damage);
    state.Registry = RegistryRound(state.Damage);

    // Any such file still present once recovery ran is damage.
    const QStringList leftovers = QDir(P::GetUserDataFolderPath())
                                      .entryList({"*.new", "*.old", "*.journal"}, QDir::Files | QDir::Hidden);
    if (!leftovers.isEmpty())
        state.Damage << QStringLiteral("left over after the recovery: ") + leftovers.join(QStringLiteral(", "));
    // A -1 from a file that did not open would make the comparisons below report false mismatches.
    if (!state.Damage.isEmpty())
        return state;

    // Country and genre must come from the same replacement; Stations is 2c right after it, or
    // 2c+1 once the next round has posted its station.
    if (state.Country != state.Genre || (state.Stations != 2 * state.Country && state.Stations != 2 * state.Country + 1))
        state.Damage << QStringLiteral("the catalogue's files are not of one replacement: ") + state.ToString();
    const QList<int> rounds = state.Rounds();
    for (qsizetype i = 1; i < rounds.size(); ++i)
        if (rounds[i] > rounds[i - 1])
            state.Damage << QStringLiteral("a later save is newer than an earlier one: ") + state.ToString();
    if (rounds.first() - rounds.last() > 1)
        state.Damage << QStringLiteral("the files are more than one round apart: ") + state.ToString();
    return state;
}
