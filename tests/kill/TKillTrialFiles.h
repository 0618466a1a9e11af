#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// The files that the kill trials save and check, and what each holds. Every save of a round carries the
// round's number g, so that the files say how far the saves came:
//   favourites.db, history.db, userstations.db: g records;
//   the registry: value "Generation" = g under KKillTrialsKey;
//   stations.db: 2g - 1 records once the round's station is posted, 2g once the round's catalogue
//     replacement put stations.db, country.db and genre.db (one element with id g) in place.
// A round saves in this order; a kill at any moment must leave the files as some prefix of the saves.

inline const QString KKillTrialsKey = QStringLiteral("Software\\Kolvena\\KillTrials");
inline const QString KKillTrialsValue = QStringLiteral("Generation");

// How far each file came, read as the program reads it after a start (the interrupted catalogue
// replacement recovered first). Damage is described in Damage; a file that does not open is damage.
struct TKillTrialState
{
    int Favourites = 0;
    int History = 0;
    int UserStations = 0;
    int Registry = 0;
    int Stations = 0; // records of stations.db
    int Country = 0;
    int Genre = 0;
    QStringList Damage;

    // The rounds each save reached, in saving order.
    QList<int> Rounds() const;
    // The round that the next save belongs to: the first one not done by all files.
    int NextRound() const;
    QString ToString() const;
};

// Creates the files of round 0 in the current user environment (an empty catalogue, empty lists).
void CreateRoundZeroFiles();

// Recovers an interrupted catalogue replacement as a start does, then reads every file and checks that
// each opens (its backup too, when there is one), that nothing of a replacement is left over, and that
// the files are a prefix of the saves.
TKillTrialState CheckKillTrialFiles();
