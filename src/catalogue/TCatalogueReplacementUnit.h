#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/instance/TNamedMutex.h"

// Putting a new catalogue ("stations.db", "country.db", "genre.db") in place as one step, so that a
// failure or a kill at any moment leaves the three files all old or all new.
//
// Each new file is first written completely beside its target ("<target>.new") and a copy of each
// target is kept ("<target>.old"). The journal "catalogue.journal" in the user data folder, written
// whole in one step, then marks the commit; the new files are renamed over their targets, and the
// journal and the copies are removed. A replacement that is interrupted before the journal changed
// nothing; one interrupted after it is finished by RecoverCatalogueFiles. When a rename fails, the
// journal turns to undoing and the copies are renamed back; an interrupted undo is finished the same
// way.

// The lock that one catalogue update of this user holds from its start to its end, across the
// program and kolvena-cli. It is released when the object is destroyed or the process ends in any
// way. Used on one thread.
class TCatalogueUpdateLock
{
public:
    // Takes the lock without waiting; false when another update holds it.
    bool TryLock();

private:
    TNamedMutex FMutex;
};

// The folder in which an update keeps its downloads and its converted catalogue: the temp folder +
// "CatalogueUpdate/". Only the holder of the update lock uses it.
QString GetCatalogueUpdateFolderPath();

// The three files an update replaces: stations.db, country.db and genre.db of the user data folder.
QStringList CatalogueTargetFiles();

// For the holder of the update lock: finishes or undoes a replacement that was interrupted, as its
// journal says, and removes what interrupted replacements and updates left: the ".new" and ".old"
// files of the targets, the journal and the update folder.
void RecoverCatalogueFiles(const QStringList& targets);

// For start-up: RecoverCatalogueFiles on the catalogue files under the update lock. Does nothing
// while another process updates the catalogue (that update finishes or recovers by itself).
void RecoverInterruptedCatalogueUpdate();

struct TCatalogueFile
{
    QString Source; // the new content, anywhere
    QString Target; // in the user data folder
};

// Called before each step that changes a file, with the step's name ("stage stations.db", "keep
// stations.db", "commit", "swap stations.db", "finish", "clean"); tests stop the process there.
using TReplacementStepEvent = std::function<void(const QString& step)>;

// For the holder of the update lock, after RecoverCatalogueFiles: puts the sources in place of their
// targets as described above. On failure the targets keep their previous content and reason says
// what failed. A target that does not exist yet is created; a target that exists must be a file.
// Refuses while the journal of a replacement that could not be finished remains.
bool ReplaceCatalogueFiles(const std::vector<TCatalogueFile>& files, QString& reason,
                           const TReplacementStepEvent& onStep = {});
