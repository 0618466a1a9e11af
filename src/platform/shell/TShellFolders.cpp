/*
 * Resolves per-user folder paths from XDG environment variables, falling back to fixed places
 * under $HOME, and checks or prepares folders with lstat so that a symbolic link never counts as a
 * folder. Every environment value goes through EnvPath, so a variable that is unset, empty or
 * relative is treated alike and the fallback is taken. The runtime and per-user temporary folders
 * build on IsOwnFolder and MakePrivateFolder, so a name in a shared place that another user made
 * first is not taken over.
 */
#include "platform/shell/TShellFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace TShellFolders {
namespace {

// Empty when the variable is unset, empty or relative; otherwise cleaned, so "/home/a/" gives
// "/home/a" and no trailing separator reaches callers.
QString EnvPath(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

QString HomeFolder()
{
    const QString home = EnvPath("HOME");
    return home.isEmpty() ? QString() : home;
}

// Empty when HOME cannot be used, rather than a path relative to the root.
QString UnderHome(const QString& relative)
{
    const QString home = HomeFolder();
    return home.isEmpty() ? QString() : home + "/" + relative;
}

// Shared by sfConfig and the user-dirs.dirs lookup, so both follow XDG_CONFIG_HOME.
QString ConfigFolder()
{
    const QString path = EnvPath("XDG_CONFIG_HOME");
    return path.isEmpty() ? UnderHome(".config") : path;
}

// Reads XDG_MUSIC_DIR from $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/Music" or an absolute path).
QString MusicFromUserDirs()
{
    const QString config = ConfigFolder();
    QFile file(config + "/user-dirs.dirs");
    if (config.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Only the first line that matches is used; the capture is the text between the double quotes.
    static const QRegularExpression line(R"(^\s*XDG_MUSIC_DIR\s*=\s*"([^"]*)\"\s*$)");
    while (!file.atEnd()) {
        const auto match = line.match(QString::fromUtf8(file.readLine()).trimmed());
        if (!match.hasMatch())
            continue;
        QString path = match.captured(1);
        // mid(5) drops the five characters of "$HOME", so "$HOME/Music" with HOME=/home/a becomes
        // /home/a/Music.
        if (path.startsWith("$HOME"))
            path = HomeFolder() + path.mid(5);
        // A value that is still relative gives an empty string, and GetFolder then falls back to
        // ~/Music.
        return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
    }
    return {};
}

// Whether the path is a folder of this user's own (a link to one is not); nothing is created.
bool IsOwnFolder(const QString& path)
{
    // lstat does not follow a symbolic link, so S_ISDIR fails for a link even when it points to a
    // folder.
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid();
}

bool Exists(const QString& path)
{
    struct stat info{};
    // A dangling link counts as existing, because lstat does not follow it.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

QString GetFolder(TShellFolder folder)
{
    switch (folder) {
    case TShellFolder::sfAppData: {
        const QString path = EnvPath("XDG_DATA_HOME");
        return path.isEmpty() ? UnderHome(".local/share") : path;
    }
    case TShellFolder::sfLocalAppData: {
        const QString path = EnvPath("XDG_CACHE_HOME");
        return path.isEmpty() ? UnderHome(".cache") : path;
    }
    case TShellFolder::sfMusic: {
        // An XDG_MUSIC_DIR set in the environment wins over the value in the file.
        QString path = EnvPath("XDG_MUSIC_DIR");
        if (path.isEmpty())
            path = MusicFromUserDirs();
        return path.isEmpty() ? UnderHome("Music") : path;
    }
    case TShellFolder::sfConfig:
        return ConfigFolder();
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

QString GetTempFolder()
{
    const QString path = EnvPath("TMPDIR");
    return path.isEmpty() ? QStringLiteral("/tmp") : path;
}

QString GetRuntimeFolder()
{
    const QString path = EnvPath("XDG_RUNTIME_DIR");
    if (!path.isEmpty())
        return path;
    // A folder in /tmp that another user made first must not be trusted: use one under the cache then.
    const QString shared = QStringLiteral("/tmp/kolvena-runtime-%1").arg(getuid());
    if (MakePrivateFolder(shared))
        return shared;
    const QString fallback = GetFolder(TShellFolder::sfLocalAppData) + "/Kolvena/runtime";
    MakePrivateFolder(fallback);
    return fallback;
}

QString GetUserTempFolder(const QString& name)
{
    // For name "x" and uid 1000 with TMPDIR unset, this is /tmp/x-1000.
    const QString shared = GetTempFolder() + QStringLiteral("/%1-%2").arg(name).arg(::getuid());
    // A name that does not exist yet is returned as is; whoever creates it later goes through
    // MakePrivateFolder, which checks ownership again.
    return !Exists(shared) || IsOwnFolder(shared)
               ? shared
               : GetFolder(TShellFolder::sfLocalAppData) + "/" + name + "/tmp";
}

bool MakePrivateFolder(const QString& path)
{
    // The result of mkpath is not used: the ownership check below decides the outcome either way.
    if (!Exists(path))
        QDir().mkpath(path);
    if (!IsOwnFolder(path))
        return false;
    // Reached only for a folder owned by this user; sets exactly read, write and search for the
    // owner, clearing every group and other bit.
    return ::chmod(QFile::encodeName(path).constData(), S_IRWXU) == 0;
}

QString GetExecutablePath()
{
    // canonicalFilePath resolves the /proc link to the executable's real path; it is empty when
    // the link cannot be resolved.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString GetExecutableFolder()
{
    // The trailing "/" lets callers append a file name directly.
    return QFileInfo(GetExecutablePath()).absolutePath() + "/";
}

} // namespace TShellFolders
