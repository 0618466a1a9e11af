#pragma once

#include <QString>

// A named mutex in the logon session's namespace: a lock on the file "<name>.lock" in the runtime folder.
// The lock is an open-file-description lock, so it belongs to the TNamedMutex object that took it: it is
// released when that object is destroyed or the process ends in any way (a crash included), and child
// processes never inherit it. The lock file itself stays; only the lock on it counts.
class TNamedMutex
{
public:
    TNamedMutex() = default;
    ~TNamedMutex();
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    // True when the mutex is held, by another process or by another TNamedMutex of this process. Only
    // tests the lock and never takes it, so probing cannot make a concurrent Create fail.
    static bool Exists(const QString& name);

    // Takes the mutex and holds it until this object is destroyed. Taking is the one atomic step: of
    // several simultaneous starts exactly one succeeds. False when another owner holds it, when the lock
    // file cannot be opened, when the name is not a plain file name, or when this object already holds one.
    bool Create(const QString& name);

    bool IsHeld() const { return FFile != -1; }
    // The name of the held mutex; empty when none is held.
    QString Name() const { return FName; }

private:
    int FFile = -1;
    QString FName;
};
