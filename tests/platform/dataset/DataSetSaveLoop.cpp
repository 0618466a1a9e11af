// Test helper: loads the dataset file named on the command line, then saves new versions of it
// over and over, printing "saved N" after each, until it is killed (or after ten seconds).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include "SaveLoopVersions.h"
#include "platform/dataset/TDataSet.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString fileName = application.arguments().value(1);
    TDataSet dataSet;
    dataSet.LoadFromFile(fileName);
    QTextStream out(stdout);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        SaveNextVersion(dataSet, fileName);
        out << "saved " << dataSet.FieldByName(u"Version").AsInteger() << Qt::endl;
    }
    return 0;
}
