#pragma once

#include <QByteArrayView>

// A size field of this process's /proc/self/status ("VmRSS", "RssAnon", ...) in KiB; 0 when it cannot
// be read.
long long ProcessStatusKiB(QByteArrayView Field);
