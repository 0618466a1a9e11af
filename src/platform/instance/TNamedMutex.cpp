/*
 * Implements the named mutex as an open-file-description write lock on a lock file in the runtime
 * folder. Create opens and locks without waiting and keeps the descriptor in FFile; closing it in
 * the destructor releases the lock. Exists only queries the lock.
 */
#include "platform/instance/TNamedMutex.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "platform/shell/TShellFolders.h"

namespace {

QByteArray LockFilePath(const QString& name)
{
    // Names that could leave the runtime folder give an empty path, on which Exists and Create
    // return false.
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..")
        return {};
    return QFile::encodeName(TShellFolders::GetRuntimeFolder() + "/" + name + ".lock");
}

struct flock WholeFileWriteLock()
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    // Open-file-description locks require l_pid to be zero; a length of 0 covers the file whatever
    // its size.
    lock.l_pid = 0;
    return lock;
}

} // namespace

TNamedMutex::~TNamedMutex()
{
    if (FFile != -1)
        close(FFile);
}

bool TNamedMutex::Exists(const QString& name)
{
    const QByteArray path = LockFilePath(name);
    if (path.isEmpty())
        return false;
    const int file = open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (file == -1)
        return false;
    struct flock query = WholeFileWriteLock();
    const bool held = fcntl(file, F_OFD_GETLK, &query) == 0 && query.l_type != F_UNLCK;
    close(file);
    return held;
}

bool TNamedMutex::Create(const QString& name)
{
    const QByteArray path = LockFilePath(name);
    if (IsHeld() || path.isEmpty())
        return false;
    const int file = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file == -1)
        return false;
    struct flock lock = WholeFileWriteLock();
    if (fcntl(file, F_OFD_SETLK, &lock) == -1) {
        close(file);
        return false;
    }
    FFile = file;
    FName = name;
    return true;
}
