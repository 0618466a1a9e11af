#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "catalogue/TRadiostationParamsArrayUnit.h"

// The catalogue server's three documents, checked before anything of them is stored: they are data
// from a server, and a bad one must leave the user's catalogue as it was. Every refusal comes with a
// reason in English for logs and kolvena-cli ("line 12: ...", "element 3: ...").

// One station of the stations document, with its values as the catalogue stores them.
struct TStationRecord
{
    QString ID;       // six hexadecimal digits
    QString Bitrates; // as the server wrote it; a number is written in decimal
    QString Country;  // four hexadecimal digits
    QString Genre;    // four hexadecimal digits
    QString Title;
};

// The stations document: UTF-8 text, one JSON object per line with "id", "btr", "cntr", "gnr" and
// "nm" (each a string or a whole number from 0 to 2147483647; other keys are ignored). A leading
// byte-order mark is skipped; lines end with LF or CR LF. A line longer than KMaxLineBytes, a line
// that is not such an object, an "id" that is not six hexadecimal digits or that names the same
// station as an earlier line, a "cntr" or "gnr" that is not four, an empty document or one of more
// than KMaxStations lines is refused.
class TStationsDocument
{
public:
    static constexpr qsizetype KMaxLineBytes = 64 * 1024;
    static constexpr int KMaxStations = 300000;

    // Reads the whole document; false with the reason when it cannot be read, is larger than
    // maxBytes, is empty or has too many lines.
    bool Load(const QString& path, std::int64_t maxBytes, QString& reason);
    int Count() const { return static_cast<int>(FLines.size()); }
    // Line index (zero-based), read in order from the first: the station, or nothing with the reason.
    std::optional<TStationRecord> Station(int index, QString& reason);

private:
    QByteArray FContent;
    std::vector<QByteArrayView> FLines;                   // views into FContent
    std::unordered_map<std::int32_t, int> FLineOfStation; // decoded identifier -> the first line naming it
};

// A country or genre list ("country.db", "genre.db"): a JSON array, decoded as the program reads the
// file (a byte-order mark chooses the encoding, UTF-8 otherwise), of at least one object with a text
// "nm" and an "id" that is a whole number or a string of decimal digits, from 0 to 65535, whose stored
// form (TLumetraDBValueConverter) is four hexadecimal digits that read back as the same number;
// no two elements share an identifier. Other keys are ignored. True when the document is such a list;
// otherwise false with the reason.
bool CheckListDocument(const QByteArray& content, TRadiostationParam filterVariable, QString& reason);
