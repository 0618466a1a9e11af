#pragma once

#include <QByteArray>
#include <QString>

// The whole contents of a file; a file that cannot be read gives "<missing>", so that comparing it with
// any expected contents, even empty ones, fails and says why.
QByteArray ReadTestFile(const QString& path);

// Writes the file whole, replacing what was there and creating its missing folders; false on any failure
// (use it as ASSERT_TRUE(WriteTestFile(...))).
bool WriteTestFile(const QString& path, const QByteArray& contents = {});
