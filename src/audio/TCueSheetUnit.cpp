/*
 * Builds a cue sheet from timed stream titles and writes it next to a recording, or removes it
 * from there. AddTrack collects the tracks and ToText renders them as text. SaveBeside writes the
 * sheet through QSaveFile, so the old file is replaced only on a complete write. RemoveBeside
 * deletes a sheet only when its FILE line names the given audio file.
 */
#include "audio/TCueSheetUnit.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>
#include <QSaveFile>

namespace {

// A cue sheet's strings have no escapes: a double quote inside would end them.
QString Quoted(const QString& Text)
{
    QString text = Text;
    // Double quotes become single quotes and line breaks become spaces, so the value stays on one
    // line and inside its quotes.
    text.replace(QLatin1Char('"'), QLatin1Char('\''));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString SheetPathBeside(const QFileInfo& Audio)
{
    // completeBaseName keeps everything but the last extension: /rec/a.b.mp3 gives /rec/a.b.cue.
    return Audio.path() + QLatin1Char('/') + Audio.completeBaseName() + QStringLiteral(".cue");
}

} // namespace

void TCueSheet::AddTrack(double Seconds, const QByteArray& StreamTitle)
{
    // Times are compared after rounding to frames. For example, 10.001 s and 10.005 s both give
    // 00:10:00 and count as the same time.
    if (!FTracks.empty() && FormatTime(FTracks.back().Seconds) == FormatTime(Seconds))
        FTracks.pop_back();
    FTracks.push_back({Seconds, StreamTitle});
}

QString TCueSheet::FormatTime(double Seconds)
{
    // Negative times clamp to zero. For example, 125.5 s is 9412.5 frames, which llround makes
    // 9413, and that formats as 02:05:38.
    const auto frames = static_cast<long long>(std::llround(std::max(Seconds, 0.0) * 75));
    return QStringLiteral("%1:%2:%3")
        .arg(frames / (75 * 60), 2, 10, QLatin1Char('0'))
        .arg(frames / 75 % 60, 2, 10, QLatin1Char('0'))
        .arg(frames % 75, 2, 10, QLatin1Char('0'));
}

QByteArray TCueSheet::ToText(const QString& AudioFileName, const QString& StationTitle) const
{
    // Any extension other than .mp3 is declared as WAVE.
    const QString type =
        AudioFileName.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive) ? QStringLiteral("MP3") : QStringLiteral("WAVE");
    QString text = QStringLiteral("PERFORMER %1\nTITLE %2\nFILE %3 %4\n")
                       .arg(Quoted(StationTitle), Quoted(QFileInfo(AudioFileName).completeBaseName()),
                            Quoted(AudioFileName), type);
    int number = 0;
    for (const TTrack& track : FTracks) {
        const QString title = QString::fromUtf8(track.StreamTitle);
        // Only the first " - " splits the title: "A - B - C" gives performer A and title "B - C".
        // A title without a separator is used whole, and no PERFORMER line is written.
        const qsizetype separator = title.indexOf(QStringLiteral(" - "));
        text += QStringLiteral("  TRACK %1 AUDIO\n").arg(++number, 2, 10, QLatin1Char('0'));
        text += QStringLiteral("    TITLE %1\n").arg(Quoted(separator < 0 ? title : title.mid(separator + 3)));
        if (separator >= 0)
            text += QStringLiteral("    PERFORMER %1\n").arg(Quoted(title.left(separator)));
        text += QStringLiteral("    INDEX 01 %1\n").arg(FormatTime(track.Seconds));
    }
    return text.toUtf8();
}

bool TCueSheet::SaveBeside(const QString& AudioPath, const QString& StationTitle) const
{
    const QFileInfo audio(AudioPath);
    QSaveFile file(SheetPathBeside(audio));
    const QByteArray text = ToText(audio.fileName(), StationTitle);
    // The sheet is committed only when the open succeeded and every byte was written; otherwise
    // the file on disk is left untouched.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

bool TCueSheet::RemoveBeside(const QString& AudioPath)
{
    const QFileInfo audio(AudioPath);
    QFile file(SheetPathBeside(audio));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The FILE line comes third, after the station and the title; a recording of the same name in
    // another format may own the sheet.
    constexpr qint64 KHeadBytes = 64 * 1024;
    // The search string is the newline, FILE, the quoted name and a space, exactly as ToText
    // writes it. Only the first 64 KiB are searched.
    const bool ours = file.read(KHeadBytes).contains("\nFILE " + Quoted(audio.fileName()).toUtf8() + ' ');
    file.close();
    return ours && file.remove();
}
