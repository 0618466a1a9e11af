// A data file (the catalogue, favourites, history, user stations) as the program opens it: loaded,
// indexed as the opening routine indexes it, every value of every record read, then saved and loaded
// again. The target appends the right checksum to the input (unless the first byte is odd), so that
// the fuzzer reaches the reading behind the checksum.
//
// Checks: a file is either refused with the dataset's own errors or opens; an opened file saves, and
// what it saves loads and saves again to the very same bytes.

#include <QDir>
#include <QFile>
#include <QtEndian>

#include "FuzzSupport.h"
#include "platform/dataset/EDataSetError.h"
#include "platform/dataset/TCrc32.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDateTime.h"

namespace {

struct TIndexOfFile
{
    const char* Name;
    const char* Field;
    TIndexOptions Options;
};

// The indexes of the opening routine, and none.
const TIndexOfFile KIndexes[] = {
    {"PrimAIDIndex", "AID", {.Primary = true}},
    {"DescAIDIndex", "AID", {.Descending = true}},
    {"DescDateIndex", "LastPlayDateTime", {.Descending = true}},
    {nullptr, nullptr, {}},
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void ReadEveryValue(TDataSet& dataSet)
{
    const TFieldDefs& defs = dataSet.FieldDefs();
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        for (int i = 0; i < defs.Count(); ++i) {
            // As the lists show them: a date-time as a date, anything else as text.
            const TField& field = dataSet.FieldByName(defs[i].Name);
            if (defs[i].DataType == TFieldType::ftDateTime)
                [[maybe_unused]] const QDateTime date = DateTimeToQDateTime(field.AsDateTime());
            else
                [[maybe_unused]] const QString text = field.AsString();
        }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzUserEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    QByteArray content = FuzzInput(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        uchar crc[4];
        qToLittleEndian(Crc32(content.constData(), static_cast<std::size_t>(content.size())), crc);
        content.append(reinterpret_cast<const char*>(crc), 4);
    }
    static const QString path = QDir::tempPath() + QStringLiteral("/data.db");
    static const QString savedPath = QDir::tempPath() + QStringLiteral("/saved.db");
    WriteFuzzFile(path, content);

    TDataSet dataSet;
    try {
        dataSet.LoadFromFile(path);
    } catch (const EDataSetCorruptFile&) {
        return 0;
    }
    const TIndexOfFile& index = KIndexes[(data[0] / 2) % std::size(KIndexes)];
    try {
        if (index.Name) {
            dataSet.AddIndex(index.Name, index.Field, index.Options);
            dataSet.SetIndexName(index.Name);
        }
    } catch (const EDataSetError&) {
        // The opening routine falls back to the backup: no field of that name, or doubled keys.
    }
    ReadEveryValue(dataSet);

    dataSet.SaveToFile(savedPath);
    const QByteArray saved = ReadAll(savedPath);
    TDataSet reloaded;
    reloaded.LoadFromFile(savedPath);
    ReadEveryValue(reloaded);
    FUZZ_CHECK(reloaded.RecordCount() == dataSet.RecordCount());
    reloaded.SaveToFile(savedPath);
    FUZZ_CHECK(ReadAll(savedPath) == saved);
    return 0;
}
