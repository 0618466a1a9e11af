/*
 * Collects the candidate file paths once and opens a fresh file for each index asked for; the
 * concrete loader decides which paths count.
 */
#include "localization/TCustomFilesLocalizationLoaderUnit.h"

#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>

TCustomFilesLocalizationLoader::TCustomFilesLocalizationLoader(TFileParserClass fileParserClass)
    : TCustomLocalizationLoader(std::move(fileParserClass))
{}

int TCustomFilesLocalizationLoader::Count() const
{
    return static_cast<int>(FLocFiles.size());
}

void TCustomFilesLocalizationLoader::CollectLocalizationFiles(const QString& folderPath, bool scanNested)
{
    const QDir folder(folderPath);
    const QFileInfoList entries = folder.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!entry.isDir()) {
            if (IsLocalizationFile(entry.filePath()))
                FLocFiles.append(entry.filePath());
        } else if (scanNested && !entry.isSymLink()) {
            CollectLocalizationFiles(entry.filePath(), true);
        }
    }
}

std::unique_ptr<QIODevice> TCustomFilesLocalizationLoader::GetLocalizationStream(int index)
{
    // at() expects an index below Count(). The caller owns the file, which is closed when it is
    // destroyed.
    auto file = std::make_unique<QFile>(FLocFiles.at(index));
    if (!file->open(QIODevice::ReadOnly))
        throw ELocalizationError(
            QStringLiteral("Cannot open %1: %2").arg(file->fileName(), file->errorString()));
    return file;
}
