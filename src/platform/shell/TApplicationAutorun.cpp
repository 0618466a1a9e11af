/*
 * Turns autostart on by writing a desktop entry into the autostart folder under the configuration
 * folder, and off by removing it. ExecValue turns the executable path into the entry's Exec value.
 * Whether autostart is on is judged only by whether the file exists.
 */
#include "platform/shell/TApplicationAutorun.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/shell/TShellFolders.h"

namespace TApplicationAutorun {

QString AutorunFilePath()
{
    const QString config = TShellFolders::GetFolder(TShellFolders::TShellFolder::sfConfig);
    // With no configuration folder, the path is empty; IsAutorunEnabled then reports off and
    // SetAutorunEnabled fails.
    return config.isEmpty() ? QString() : config + QStringLiteral("/autostart/kolvena.desktop");
}

bool IsAutorunEnabled()
{
    const QString path = AutorunFilePath();
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString ExecValue(const QString& executablePath)
{
    // Inside the quotes '"', '`', '$' and '\' take a backslash; then the value's own escaping doubles
    // every backslash, and '%' (a field code) is written as "%%".
    QString quoted;
    // For example, the path /opt/a$b/run becomes /opt/a\$b/run after this loop.
    for (const QChar character : executablePath) {
        if (character == u'"' || character == u'`' || character == u'$' || character == u'\\')
            quoted += u'\\';
        quoted += character;
    }
    // The backslashes are doubled after the loop, including those it just added; /opt/a\$b/run
    // becomes /opt/a\\$b/run, and a path containing 50% becomes 50%%.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

bool SetAutorunEnabled(bool isEnabled, const QString& executablePath)
{
    const QString path = AutorunFilePath();
    if (path.isEmpty())
        return false;
    if (!isEnabled)
        return !QFileInfo::exists(path) || QFile::remove(path);
    // A newline in the path would end the Exec line and begin another line in the entry, so any
    // control character is refused.
    const bool hasControlCharacter = std::any_of(executablePath.cbegin(), executablePath.cend(),
                                                 [](QChar character) { return character.category() == QChar::Other_Control; });
    if (executablePath.isEmpty() || hasControlCharacter || !QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Kolvena\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(ExecValue(executablePath));
    file.write(entry.toUtf8());
    // commit replaces the entry only when every write succeeded; otherwise the previous entry
    // stays as it was.
    return file.commit();
}

} // namespace TApplicationAutorun
