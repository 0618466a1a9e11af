#pragma once

#include <stdexcept>

#include <QString>

// Errors of the program's data files. A corrupted-file error names the file that failed to load and
// carries the localised message of its kind.
class ELMException : public std::runtime_error
{
public:
    explicit ELMException(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class ELMCorruptedFile : public ELMException
{
public:
    ELMCorruptedFile(const QString& message, const QString& fileName) : ELMException(message), FFileName(fileName) {}
    // "stations.db", "userstations.db", "favourites.db" or "history.db".
    const QString& FileName() const { return FFileName; }
    // The full path of the damaged file.
    QString FilePath() const;

private:
    QString FFileName;
};

class ELMCorruptedStationsDBFile : public ELMCorruptedFile
{
public:
    ELMCorruptedStationsDBFile();
};

class ELMCorruptedUserStationsDBFile : public ELMCorruptedFile
{
public:
    ELMCorruptedUserStationsDBFile();
};

class ELMCorruptedFavouritesDBFile : public ELMCorruptedFile
{
public:
    ELMCorruptedFavouritesDBFile();
};

class ELMCorruptedHistoryDBFile : public ELMCorruptedFile
{
public:
    ELMCorruptedHistoryDBFile();
};

// Attaches the crash reporter's two hooks for damaged data files: a report entry "Corrupted db file"
// naming the file, and a copy of the damaged file. The start-up code installs them on every start
// except an installer start.
void InstallCorruptedFileCrashHooks();
