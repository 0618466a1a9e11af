/*
 * Reads and writes whole test files, reporting failure by a marker text or a false result.
 */
#include "support/TTestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray ReadTestFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<missing>");
}

bool WriteTestFile(const QString& path, const QByteArray& contents)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    // flush is part of the result, so data still in the buffer that fails to reach the file gives
    // false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size() &&
           file.flush();
}
