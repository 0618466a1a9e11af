/*
 * Reads a PLS playlist file into stream records. The constructor reads every line, and Parse
 * indexes them once through TPlaylistValues before walking entries 1 to NumberOfEntries. The
 * queries then filter by bitrate text or tell whether the bitrates differ.
 */
#include "audio/TParsedPlaylistUnit.h"

#include <optional>
#include <stdexcept>

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QStringList>
#include <QTextStream>

namespace {

// The value of the first line of every name, by the name case-folded: a playlist of thousands of entries
// is read in one pass, not once per key.
class TPlaylistValues
{
public:
    explicit TPlaylistValues(const QStringList& Lines)
    {
        for (const QString& line : Lines) {
            // A line splits at its first '=': "Title1=A=B" gives the name "title1" and the value
            // "A=B". Lines without '=', such as the header and blank lines, are skipped.
            const qsizetype separator = line.indexOf(QLatin1Char('='));
            if (separator < 0)
                continue;
            const QString name = line.left(separator).toCaseFolded();
            if (!FValues.contains(name))
                FValues.insert(name, line.mid(separator + 1));
        }
    }

    std::optional<QString> Find(const QString& Name) const
    {
        const auto value = FValues.constFind(Name.toCaseFolded());
        return value == FValues.cend() ? std::nullopt : std::optional(*value);
    }

private:
    QHash<QString, QString> FValues;
};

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
    // FIsCorrect is set true again on each parse; each defect below clears it and returns at once.
    FIsCorrect = true;
    // The marker only has to appear somewhere in the first line, in any letter case.
    if (Lines.isEmpty() || !Lines.first().toLower().contains(QLatin1String("[playlist]"))) {
        FIsCorrect = false;
        return;
    }
    const TPlaylistValues values(Lines);
    bool isNumber = false;
    // A missing key yields an empty string, which toInt rejects. A count of zero or less passes
    // this check and reads no entries.
    const int count = values.Find(QStringLiteral("NumberOfEntries")).value_or(QString()).toInt(&isNumber);
    if (!isNumber) {
        FIsCorrect = false;
        return;
    }
    for (int i = 1; i <= count; ++i) {
        const QString index = QString::number(i);
        const QString url = values.Find(QStringLiteral("File") + index).value_or(QString());
        const QString bitrate = values.Find(QStringLiteral("Bitrate") + index).value_or(QString());
        // An entry may lack Agent but not File or Bitrate. For example, with three entries and no
        // Bitrate2, only entry 1 is kept.
        if (url.isEmpty() || bitrate.isEmpty()) {
            FIsCorrect = false;
            return;
        }
        FStreamRecords.append(
            {url, bitrate, values.Find(QStringLiteral("Agent") + index).value_or(QString())});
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
    // Each pass draws a random index from the records left and moves that record out, which
    // shuffles them uniformly. Three matches take three draws, from 3, then 2, then 1.
    while (!matching.isEmpty()) {
        const auto index =
            static_cast<qsizetype>(QRandomGenerator::global()->bounded(static_cast<int>(matching.size())));
        result.append(matching.takeAt(index));
    }
    return result;
}

bool TParsedPlaylist::IsMoreThanOneBitrate() const
{
    // A defective playlist, or one with fewer than two records, never counts as having more than
    // one bitrate.
    if (!FIsCorrect || FStreamRecords.size() < 2)
        return false;
    for (const TStreamRecord& record : FStreamRecords) {
        // Every record is compared with the first, and the first difference found is enough.
        if (record.Bitrate != FStreamRecords.first().Bitrate)
            return true;
    }
    return false;
}
