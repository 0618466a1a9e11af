/*
 * Replaces the catalogue files so that an interruption ends, after recovery, with either the
 * previous set or the new one. ReplaceCatalogueFiles first writes ".new" copies of every source
 * and ".old" copies of every existing target. It then writes a journal naming the kept targets and
 * renames the staged files over their targets; a failed rename turns the journal to undoing.
 * RecoverCatalogueFiles carries through whatever direction a journal holds, then removes the
 * leftovers and the update folder. The journal is removed only after its direction has been
 * carried through for every target.
 */
#include "catalogue/TCatalogueReplacementUnit.h"

#include <filesystem>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtDebug>

#include "core/TLumetraPathManagerUnit.h"

namespace {

namespace fs = std::filesystem;

const QString KLockName = QStringLiteral("KolvenaCatalogueUpdate");
const QByteArray KForward = "forward";
const QByteArray KUndo = "undo";

enum class TDirection
{
    dForward, // rename the staged files over their targets
    dUndo,    // rename the kept copies back
};

struct TJournal
{
    TDirection Direction = TDirection::dForward;
    QStringList Kept; // names of the targets that had a previous content (and so a ".old" copy)
};

QString JournalPath()
{
    return TLumetraPathManager::GetUserDataFolderPath() + QStringLiteral("catalogue.journal");
}

QString StagedPath(const QString& target)
{
    return target + QStringLiteral(".new");
}

QString PreviousPath(const QString& target)
{
    return target + QStringLiteral(".old");
}

QString NameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

fs::path FsPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

bool Rename(const QString& from, const QString& to)
{
    std::error_code error;
    // fs::rename replaces an existing destination file, which both the swap and the undo depend
    // on.
    fs::rename(FsPath(from), FsPath(to), error);
    return !error;
}

bool RemoveIfExists(const QString& path)
{
    std::error_code error;
    fs::remove(FsPath(path), error);
    return !error;
}

bool Exists(const QString& path)
{
    std::error_code error;
    return fs::exists(FsPath(path), error);
}

// The journal appears whole or not at all, and is on the disk before anything depends on it.
bool WriteJournal(const TJournal& journal)
{
    QSaveFile file(JournalPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The format is a first line of "forward" or "undo", followed by one line with the name of
    // each kept target.
    file.write(journal.Direction == TDirection::dForward ? KForward : KUndo);
    for (const QString& name : journal.Kept)
        file.write("\n" + name.toUtf8());
    // commit puts the file in place only when every write succeeded, so a reader never sees half a
    // journal.
    return file.commit();
}

// The journal, or nothing when there is none or it cannot be read.
std::optional<TJournal> ReadJournal()
{
    QFile file(JournalPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // A first line that is neither direction is treated like an unreadable journal, and recovery
    // then leaves every file as it is.
    if (lines.first() != KForward && lines.first() != KUndo)
        return std::nullopt;
    TJournal journal{lines.first() == KForward ? TDirection::dForward : TDirection::dUndo, {}};
    for (qsizetype i = 1; i < lines.size(); ++i)
        journal.Kept << QString::fromUtf8(lines[i]);
    return journal;
}

// Carries the journal's direction through for every target; true when nothing failed. Each step can
// be repeated, so an interrupted run is finished by running it again.
bool Complete(const TJournal& journal, const QStringList& targets)
{
    bool ok = true;
    for (const QString& target : targets) {
        if (journal.Direction == TDirection::dForward) {
            // Forward: when the staged file is already gone, an earlier run has renamed it, and
            // the target is left alone.
            if (Exists(StagedPath(target)))
                ok = Rename(StagedPath(target), target) && ok;
        } else if (!journal.Kept.contains(NameOf(target))) {
            // Undo for a target that had no previous content: the new file is removed, so the
            // target is absent again.
            ok = RemoveIfExists(target) && ok;
        } else if (Exists(PreviousPath(target))) {
            // Undo for a kept target: the ".old" copy is renamed back; when it is gone, an earlier
            // run has already restored it.
            ok = Rename(PreviousPath(target), target) && ok;
        }
    }
    return ok;
}

void RemoveLeftovers(const QStringList& targets)
{
    for (const QString& target : targets) {
        RemoveIfExists(StagedPath(target));
        RemoveIfExists(PreviousPath(target));
    }
}

// Copies source to destination, which appears only when complete and flushed to the disk.
bool CopyWhole(const QString& source, const QString& destination, QString& reason)
{
    QFile input(source);
    QSaveFile output(destination);
    bool ok = input.open(QIODevice::ReadOnly) && output.open(QIODevice::WriteOnly);
    while (ok && !input.atEnd()) {
        const QByteArray block = input.read(1024 * 1024);
        ok = !block.isEmpty() && output.write(block) == block.size();
    }
    // Without commit, QSaveFile discards its temporary file when it is destroyed, so a failed copy
    // leaves destination untouched.
    ok = ok && output.commit();
    if (!ok)
        reason = QStringLiteral("cannot write %1: %2")
                     .arg(NameOf(destination),
                          input.error() != QFile::NoError ? input.errorString() : output.errorString());
    return ok;
}

// After a failed rename: turns the journal to undoing and puts the previous files back. When that
// fails too, the journal stays for the next start to finish.
void Undo(TJournal journal, const QStringList& targets)
{
    journal.Direction = TDirection::dUndo;
    // The undo direction is written before anything is renamed back, so an interruption during the
    // undo makes the next start continue undoing rather than going forward.
    if (!WriteJournal(journal) || !Complete(journal, targets)) {
        qWarning() << "The previous catalogue files could not all be put back; the next start does it";
        return;
    }
    RemoveIfExists(JournalPath());
    RemoveLeftovers(targets);
}

} // namespace

bool TCatalogueUpdateLock::TryLock()
{
    return FMutex.IsHeld() || FMutex.Create(KLockName);
}

QString GetCatalogueUpdateFolderPath()
{
    return TLumetraPathManager::GetTempFolderPath() + QStringLiteral("CatalogueUpdate/");
}

QStringList CatalogueTargetFiles()
{
    return {TLumetraPathManager::GetStationsDBFilePath(), TLumetraPathManager::GetCountryDBFilePath(),
            TLumetraPathManager::GetGenreDBFilePath()};
}

void RecoverCatalogueFiles(const QStringList& targets)
{
    if (Exists(JournalPath())) {
        const std::optional<TJournal> journal = ReadJournal();
        // A journal that cannot be read or completed stays in place with its ".old" copies, which
        // may be the only copy of the previous catalogue.
        if (!journal || !Complete(*journal, targets)) {
            qWarning() << "An interrupted catalogue replacement cannot be finished yet; its files are kept";
            return;
        }
        qInfo() << "An interrupted catalogue replacement was"
                << (journal->Direction == TDirection::dForward ? "finished" : "undone");
        RemoveIfExists(JournalPath());
    }
    // With no journal, any ".new" or ".old" files come from a run that stopped before writing its
    // journal, and they can be removed.
    RemoveLeftovers(targets);
    QDir(GetCatalogueUpdateFolderPath()).removeRecursively();
}

void RecoverInterruptedCatalogueUpdate()
{
    TCatalogueUpdateLock lock;
    if (lock.TryLock())
        RecoverCatalogueFiles(CatalogueTargetFiles());
}

bool ReplaceCatalogueFiles(const std::vector<TCatalogueFile>& files, QString& reason,
                           const TReplacementStepEvent& onStep)
{
    const auto step = [&onStep](const QString& name) {
        if (onStep)
            onStep(name);
    };
    QStringList targets;
    for (const TCatalogueFile& file : files)
        targets << file.Target;
    const auto fail = [&targets] {
        RemoveLeftovers(targets);
        return false;
    };

    if (Exists(JournalPath())) {
        // Its ".old" files may be the only copy of the previous catalogue.
        reason = QStringLiteral("an interrupted replacement could not be finished");
        return false;
    }
    // Files left by an earlier failed run are removed first, so that stale ".new" or ".old" files
    // are not taken as this run's.
    RemoveLeftovers(targets);
    for (const TCatalogueFile& file : files) {
        step(QStringLiteral("stage ") + NameOf(file.Target));
        if (!CopyWhole(file.Source, StagedPath(file.Target), reason))
            return fail();
    }
    TJournal journal;
    for (const TCatalogueFile& file : files) {
        step(QStringLiteral("keep ") + NameOf(file.Target));
        const QFileInfo target(file.Target);
        // A target that does not exist is not named in the journal, so an undo removes the new
        // file rather than restoring one.
        if (!target.exists())
            continue;
        if (!target.isFile()) {
            reason = NameOf(file.Target) + QStringLiteral(" is not a file");
            return fail();
        }
        if (!CopyWhole(file.Target, PreviousPath(file.Target), reason))
            return fail();
        journal.Kept << NameOf(file.Target);
    }
    step(QStringLiteral("commit"));
    // Up to this point the targets are untouched, so a failure only needs the staged and kept
    // copies removed.
    if (!WriteJournal(journal)) {
        reason = QStringLiteral("cannot write the journal ") + JournalPath();
        return fail();
    }
    for (const TCatalogueFile& file : files) {
        step(QStringLiteral("swap ") + NameOf(file.Target));
        if (!Rename(StagedPath(file.Target), file.Target)) {
            reason = QStringLiteral("cannot put %1 in place").arg(NameOf(file.Target));
            // From here some targets may already be replaced, so the failure goes through Undo
            // rather than fail.
            Undo(journal, targets);
            return false;
        }
    }
    step(QStringLiteral("finish"));
    // After the journal is removed, a later recovery only deletes the leftover ".new" and ".old"
    // copies.
    RemoveIfExists(JournalPath());
    step(QStringLiteral("clean"));
    RemoveLeftovers(targets);
    return true;
}
