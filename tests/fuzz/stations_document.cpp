// The catalogue server's stations document, read as an update reads it: loaded, then every line in
// order. Checks: an accepted line gives an identifier of six hexadecimal digits and a country and a
// genre of four; a refusal always comes with a reason.

#include <algorithm>

#include <QDir>

#include "FuzzSupport.h"
#include "catalogue/TCatalogueDocumentsUnit.h"

namespace {

bool IsHex(const QString& text, qsizetype digits)
{
    return text.size() == digits && std::all_of(text.begin(), text.end(), [](QChar c) { return isxdigit(c.toLatin1()); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzUserEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/stations.json");
    WriteFuzzFile(path, FuzzInput(data, size));
    TStationsDocument document;
    QString reason;
    if (!document.Load(path, 64 * 1024 * 1024, reason)) {
        FUZZ_CHECK(!reason.isEmpty());
        return 0;
    }
    for (int i = 0; i < document.Count(); ++i) {
        reason.clear();
        const std::optional<TStationRecord> station = document.Station(i, reason);
        if (!station) {
            FUZZ_CHECK(!reason.isEmpty());
            break; // an update stops at the first refused line
        }
        FUZZ_CHECK(IsHex(station->ID, 6) && IsHex(station->Country, 4) && IsHex(station->Genre, 4));
    }
    return 0;
}
