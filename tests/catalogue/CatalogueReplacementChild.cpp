// A child process for the replacement tests: replaces the catalogue files of the user environment it
// inherits by the three files given (stations, country, genre) and stops before step STOP_AT (counted
// from 1): it prints "step N NAME" and waits there until it is killed. Prints "done" when the
// replacement succeeded and "failed REASON" when it failed.
//
//     CatalogueReplacementChild STOP_AT STATIONS COUNTRY GENRE

#include <cstdio>

#include <unistd.h>

#include <QCoreApplication>
#include <QStringList>

#include "catalogue/TCatalogueReplacementUnit.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5)
        return 2;
    TCatalogueUpdateLock lock;
    if (!lock.TryLock())
        return 3;
    const int stopAt = arguments[1].toInt();
    const QStringList targets = CatalogueTargetFiles();
    int step = 0;
    QString reason;
    const bool replaced = ReplaceCatalogueFiles(
        {{arguments[2], targets[0]}, {arguments[3], targets[1]}, {arguments[4], targets[2]}}, reason,
        [&](const QString& name) {
            if (++step != stopAt)
                return;
            std::printf("step %d %s\n", step, name.toUtf8().constData());
            std::fflush(stdout);
            for (;;)
                pause();
        });
    if (replaced)
        std::printf("done\n");
    else
        std::printf("failed %s\n", reason.toUtf8().constData());
    return replaced ? 0 : 1;
}
