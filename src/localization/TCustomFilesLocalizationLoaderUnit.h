#pragma once

#include <QString>
#include <QStringList>

#include "localization/TCustomLocalizationLoaderUnit.h"

// Language sources that are files of one folder, chosen by IsLocalizationFile.
class TCustomFilesLocalizationLoader : public TCustomLocalizationLoader
{
public:
    int Count() const override;
    QString SourceName(int index) const override { return FLocFiles.value(index); }
    // The candidate files, in the order they were collected.
    const QStringList& LocFiles() const { return FLocFiles; }

protected:
    // A base constructor cannot reach an override of IsLocalizationFile, so each concrete loader
    // calls CollectLocalizationFiles from its own constructor.
    explicit TCustomFilesLocalizationLoader(TFileParserClass fileParserClass);

    // Walks the folder's entries by name in code-point order (the file system's own order is not
    // stable) and appends every file for which IsLocalizationFile holds; when scanNested is set, a
    // sub-folder's files are collected where the sub-folder stands in that order. Folders reached
    // through a symbolic link are not entered. A folder that does not exist adds nothing.
    void CollectLocalizationFiles(const QString& folderPath, bool scanNested);

    virtual bool IsLocalizationFile(const QString& path) const = 0;
    std::unique_ptr<QIODevice> GetLocalizationStream(int index) override;

private:
    QStringList FLocFiles;
};
