// The program's saves for the kill trials, until it is killed: opens the data files as a start does,
// then saves round after round (see TKillTrialFiles.h) through the program's own routines: favourites,
// history and user stations through the data files' save after a post, the registry through TRegistry,
// a station of the catalogue through the catalogue's save, and a new catalogue through the catalogue
// replacement. It continues where the files stand, so an interrupted round is completed first.
//
//     KillTrialChild SEED
//
// Prints "ready" once the files are open, and "step NAME" before each save and each step of the
// replacement (written straight to the pipe, so the parent sees the last one after the kill). Before
// each step of the replacement it waits a random 0-1 ms, so that random kills land between its renames
// too.

#include <cstdio>
#include <random>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "TKillTrialFiles.h"
#include "catalogue/TCatalogueReplacementUnit.h"
#include "catalogue/TLumetraDataBasesUnit.h"
#include "core/TLumetraPathManagerUnit.h"
#include "platform/registry/TRegistry.h"

namespace {

using P = TLumetraPathManager;

void Say(const QString& text)
{
    const QByteArray line = text.toUtf8() + '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line.constData(), static_cast<size_t>(line.size()));
}

QString Code(int round)
{
    return QStringLiteral("%1").arg(round, 6, 16, QLatin1Char('0')).toUpper();
}

void Append(TDataSet& dataSet, const QString& name, int round)
{
    Say(QStringLiteral("step ") + name);
    dataSet.Append();
    if (name == QLatin1String("userstations.db")) {
        dataSet.FieldByName(u"Title").SetAsString(QStringLiteral("Station %1").arg(round));
        dataSet.FieldByName(u"StreamURL").SetAsString(QStringLiteral("http://127.0.0.1/%1").arg(round));
    } else {
        dataSet.FieldByName(u"ID").SetAsString(Code(round));
        dataSet.FieldByName(u"Title").SetAsString(QStringLiteral("Round %1").arg(round));
        if (name == QLatin1String("history.db"))
            dataSet.FieldByName(u"LastPlayDateTime").SetAsDateTime(46000.0 + round);
    }
    dataSet.Post();
}

// The new catalogue of the round, written where an update writes its converted catalogue.
std::vector<TCatalogueFile> NewCatalogue(int round)
{
    const QString folder = GetCatalogueUpdateFolderPath();
    QDir().mkpath(folder);
    TDataSet stations;
    stations.LoadFromFile(P::GetStationsDBFilePath());
    stations.Append();
    stations.FieldByName(u"ID").SetAsString(Code(round));
    stations.Post();
    stations.SaveToFile(folder + QStringLiteral("stations.db"));
    const QByteArray list = QStringLiteral(R"([{"id":%1,"nm":"Round %1"}])").arg(round).toUtf8();
    for (const QString name : {"country.db", "genre.db"}) {
        QFile file(folder + name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(list) != list.size())
            qFatal("cannot write the new catalogue");
    }
    return {{folder + "stations.db", P::GetStationsDBFilePath()},
            {folder + "country.db", P::GetCountryDBFilePath()},
            {folder + "genre.db", P::GetGenreDBFilePath()}};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::mt19937 random(QCoreApplication::arguments().value(1).toUInt());
    TKillTrialState state = CheckKillTrialFiles();
    if (!state.Damage.isEmpty())
        return 4;
    TCatalogueUpdateLock lock;
    if (!lock.TryLock())
        return 3;
    TLumetraDataBases dataBases;
    dataBases.Open();
    Say(QStringLiteral("ready"));

    for (int round = state.NextRound();; ++round) {
        if (state.Favourites < round)
            Append(dataBases.FavouritesDB, "favourites.db", round);
        if (state.History < round)
            Append(dataBases.HistoryDB, "history.db", round);
        if (state.UserStations < round)
            Append(dataBases.UserStationsDB, "userstations.db", round);
        if (state.Registry < round) {
            Say(QStringLiteral("step registry"));
            TRegistry registry;
            registry.OpenKey(KKillTrialsKey, true);
            registry.WriteInteger(KKillTrialsValue, round);
        }
        if (state.Stations < 2 * round - 1)
            Append(dataBases.StationsDB, "stations.db", round);
        QString reason;
        if (!ReplaceCatalogueFiles(NewCatalogue(round), reason, [&](const QString& step) {
                Say(QStringLiteral("step ") + step);
                ::usleep(std::uniform_int_distribution<useconds_t>(0, 1000)(random));
            }))
            qFatal("the replacement failed: %s", qPrintable(reason));
        dataBases.StationsDB.LoadFromFile(P::GetStationsDBFilePath());
        dataBases.StationsDB.AddIndex("PrimAIDIndex", "AID", {.Primary = true});
        dataBases.StationsDB.SetIndexName("PrimAIDIndex");
        state = {round, round, round, round, 2 * round, round, round, {}};
        Say(QStringLiteral("round %1").arg(round));
    }
}
