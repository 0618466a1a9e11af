#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "platform/registry/TRegistry.h"

struct TRegistrySectionRecord
{
    HKEY RootKey;
    QString Key;
};

// Checks at start-up that the files the program cannot work without exist and that registry keys
// can be written.
class TIntegrityChecker
{
public:
    virtual ~TIntegrityChecker() = default;

    void AddFile(const QString& filePath);
    void AddRegistrySection(HKEY rootKey, const QString& key);

    // Stops at the first missing file (Problem = its path); registry sections are all tried, each
    // failure setting Problem to its key.
    virtual bool IsApplicationIntegral();
    // Shows the localised integrity message in a plain message box (needs the localization manager).
    void ShowError() const;

    QString Problem() const { return FProblem; }
    const QStringList& FileList() const { return FFileList; }

private:
    QString FProblem;
    QStringList FFileList;
    std::vector<TRegistrySectionRecord> FRegistryList;
};
