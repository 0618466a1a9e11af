/*
 * Makes test audio with the ffmpeg command line. MakeTone feeds a lavfi sine source of the given
 * length through RunFfmpeg, which counts only a normal exit with code 0 within 60 seconds as
 * success.
 */
#include "TTestAudio.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace TTestAudio {

bool RunFfmpeg(const QStringList& Arguments)
{
    QProcess process;
    // ffmpeg's error output goes to the test's own stderr, so a failed encode shows its cause.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start("ffmpeg", QStringList{"-y", "-loglevel", "error", "-nostdin"} + Arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QString MakeTone(const QString& Folder, const QString& Name, double Seconds, const QStringList& OutputOptions)
{
    const QString path = QDir(Folder).filePath(Name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QStringList input{"-f", "lavfi", "-i", QString("sine=frequency=440:duration=%1").arg(Seconds)};
    return RunFfmpeg(input + OutputOptions + QStringList{path}) ? path : QString();
}

} // namespace TTestAudio
