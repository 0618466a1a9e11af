/*
 * Builds the corrupted-file errors from a localised message and a file name, and registers
 * crash-reporter hooks. For an exception of that family, the hooks add the file name as a report
 * entry and attach the file from the user data folder.
 */
#include "catalogue/ELMExceptionUnit.h"

#include "core/TLumetraPathManagerUnit.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/crash/TCrashReporter.h"

namespace {

QString LocalisedMessage(const char* key)
{
    return TranslateCrashReporterText(QString::fromLatin1(key));
}

const ELMCorruptedFile* AsCorruptedFile(const TCrashReporter::TExceptionInfo& info)
{
    // dynamic_cast yields null for any other exception type and for a null pointer, so both hooks
    // then do nothing.
    return dynamic_cast<const ELMCorruptedFile*>(info.Exception);
}

} // namespace

QString ELMCorruptedFile::FilePath() const
{
    // The name is appended to the folder path with no separator added between them.
    return TLumetraPathManager::GetUserDataFolderPath() + FFileName;
}

ELMCorruptedStationsDBFile::ELMCorruptedStationsDBFile()
    : ELMCorruptedFile(LocalisedMessage("ELMCorruptedStationsDBFile_ErrorMessage"), QStringLiteral("stations.db"))
{
}

ELMCorruptedUserStationsDBFile::ELMCorruptedUserStationsDBFile()
    : ELMCorruptedFile(LocalisedMessage("ELMCorruptedUserStationsDBFile_ErrorMessage"),
                       QStringLiteral("userstations.db"))
{
}

ELMCorruptedFavouritesDBFile::ELMCorruptedFavouritesDBFile()
    : ELMCorruptedFile(LocalisedMessage("ELMCorruptedFavouritesDBFile_ErrorMessage"),
                       QStringLiteral("favourites.db"))
{
}

ELMCorruptedHistoryDBFile::ELMCorruptedHistoryDBFile()
    : ELMCorruptedFile(LocalisedMessage("ELMCorruptedHistoryDBFile_ErrorMessage"), QStringLiteral("history.db"))
{
}

void InstallCorruptedFileCrashHooks()
{
    // The entry carries only the bare file name, while the attachment uses the full path from
    // FilePath.
    TCrashReporter::AddCustomEntriesHook(
        [](const TCrashReporter::TExceptionInfo& info, TCrashReporter::TCustomEntries& entries) {
            if (const ELMCorruptedFile* error = AsCorruptedFile(info))
                entries.push_back({QStringLiteral("Corrupted db file"), error->FileName()});
        });
    TCrashReporter::AddAttachFilesHook([](const TCrashReporter::TExceptionInfo& info, QStringList& files) {
        if (const ELMCorruptedFile* error = AsCorruptedFile(info))
            files << error->FilePath();
    });
}
