#include "audio/TParsedPlaylistUnit.h"

#include <optional>
#include <stdexcept>

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTextStream>

namespace {

std::optional<QString> FindValue(const QStringList& Lines, const QString& Name)
{
    for (const QString& line : Lines) {
        const qsizetype separator = line.indexOf(QLatin1Char('='));
        if (separator >= 0 && line.left(separator).compare(Name, Qt::CaseInsensitive) == 0)
            return line.mid(separator + 1);
    }
    return std::nullopt;
}

} // namespace

TParsedPlaylist::TParsedPlaylist(const QString& FilePath)
{
    QFile file(FilePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open file " + FilePath.toStdString());
    QTextStream stream(&file);
    QStringList lines;
    QString line;
    while (stream.readLineInto(&line))
        lines.append(line);
    Parse(lines);
}

void TParsedPlaylist::Parse(const QStringList& Lines)
{
    FIsCorrect = true;
    if (Lines.isEmpty() || !Lines.first().toLower().contains(QLatin1String("[playlist]"))) {
        FIsCorrect = false;
        return;
    }
    bool isNumber = false;
    const int count =
        FindValue(Lines, QStringLiteral("NumberOfEntries")).value_or(QString()).toInt(&isNumber);
    if (!isNumber) {
        FIsCorrect = false;
        return;
    }
    for (int i = 1; i <= count; ++i) {
        const QString index = QString::number(i);
        const QString url = FindValue(Lines, QStringLiteral("File") + index).value_or(QString());
        const QString bitrate = FindValue(Lines, QStringLiteral("Bitrate") + index).value_or(QString());
        if (url.isEmpty() || bitrate.isEmpty()) {
            FIsCorrect = false;
            return;
        }
        FStreamRecords.append(
            {url, bitrate, FindValue(Lines, QStringLiteral("Agent") + index).value_or(QString())});
    }
}

QList<TStreamRecord> TParsedPlaylist::GetStreamsByBitrate(const QString& Bitrate) const
{
    QList<TStreamRecord> matching;
    for (const TStreamRecord& record : FStreamRecords) {
        if (record.Bitrate == Bitrate)
            matching.append(record);
    }
    QList<TStreamRecord> result;
    while (!matching.isEmpty()) {
        const auto index =
            static_cast<qsizetype>(QRandomGenerator::global()->bounded(static_cast<int>(matching.size())));
        result.append(matching.takeAt(index));
    }
    return result;
}

bool TParsedPlaylist::IsMoreThanOneBitrate() const
{
    if (!FIsCorrect || FStreamRecords.size() < 2)
        return false;
    for (const TStreamRecord& record : FStreamRecords) {
        if (record.Bitrate != FStreamRecords.first().Bitrate)
            return true;
    }
    return false;
}
