#include "platform/shell/TShellFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace TShellFolders {
namespace {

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

QString UnderHome(const QString& relative)
{
    const QString home = HomeFolder();
    return home.isEmpty() ? QString() : home + "/" + relative;
}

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
    static const QRegularExpression line(R"(^\s*XDG_MUSIC_DIR\s*=\s*"([^"]*)\"\s*$)");
    while (!file.atEnd()) {
        const auto match = line.match(QString::fromUtf8(file.readLine()).trimmed());
        if (!match.hasMatch())
            continue;
        QString path = match.captured(1);
        if (path.startsWith("$HOME"))
            path = HomeFolder() + path.mid(5);
        return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
    }
    return {};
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
        QString path = EnvPath("XDG_MUSIC_DIR");
        if (path.isEmpty())
            path = MusicFromUserDirs();
        return path.isEmpty() ? UnderHome("Music") : path;
    }
    case TShellFolder::sfConfig:
        return ConfigFolder();
    }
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
    QString fallback = QStringLiteral("/tmp/kolvena-runtime-%1").arg(getuid());
    QDir().mkpath(fallback);
    struct stat info{};
    if (::lstat(QFile::encodeName(fallback).constData(), &info) != 0 || info.st_uid != getuid() ||
        !S_ISDIR(info.st_mode)) {
        fallback = GetFolder(TShellFolder::sfLocalAppData) + "/Kolvena/runtime";
        QDir().mkpath(fallback);
    }
    QFile::setPermissions(fallback, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return fallback;
}

QString GetExecutablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString GetExecutableFolder()
{
    return QFileInfo(GetExecutablePath()).absolutePath() + "/";
}

} // namespace TShellFolders
