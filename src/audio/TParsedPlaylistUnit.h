#pragma once

#include <QList>
#include <QString>

// One stream of a station's PLS playlist.
struct TStreamRecord
{
    QString URL;
    QString Bitrate; // exactly as written in the file; compared as text
    QString Agent;   // user agent to present when connecting; may be empty
};

// A station's PLS playlist read from a file: "[playlist]" on the first line, then "NumberOfEntries"
// and "File<i>", "Bitrate<i>", "Agent<i>" for i = 1..n (names found without regard to case, the first
// matching line wins, values untrimmed). A defective file is not an error: FIsCorrect is false and
// the records read before the defect stay.
class TParsedPlaylist
{
public:
    // Reads the file at once; throws std::runtime_error when it cannot be opened.
    explicit TParsedPlaylist(const QString& FilePath);

    // The records of exactly this bitrate in random order (the program-wide generator), so that the
    // listeners of a station spread over its mirrors.
    QList<TStreamRecord> GetStreamsByBitrate(const QString& Bitrate) const;
    bool IsMoreThanOneBitrate() const;

    bool FIsCorrect = false;
    QList<TStreamRecord> FStreamRecords;

private:
    void Parse(const QStringList& Lines);
};
