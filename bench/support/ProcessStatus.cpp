/*
 * Scans this process's /proc/self/status for the line labelled exactly Field and a colon, and
 * returns its first number; 0 when unreadable, absent or not numeric.
 */
#include "ProcessStatus.h"

#include <QFile>

long long ProcessStatusKiB(QByteArrayView Field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith(Field) && line.size() > Field.size() && line[Field.size()] == ':')
            return line.mid(Field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
