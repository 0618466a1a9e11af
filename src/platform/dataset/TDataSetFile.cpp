/*
 * Reads and writes the dataset file format. ReadDataSetFile loads the whole file into memory, and
 * CheckEnvelope verifies the mark, the checksum and the version. A TFileReader then walks the
 * bytes in order, and each Take checks the remaining length before anything is copied, so a short
 * or damaged file raises EDataSetCorruptFile instead of being read past its end. Columns are read
 * field by field into a new TRecordStore, which is finished only after every byte before the
 * checksum is accounted for. WriteDataSetFile emits the same sequence through TFileWriter, which
 * buffers output, folds each flushed chunk into a running CRC and appends that CRC last.
 */
#include "platform/dataset/TDataSetFile.h"

#include <cstring>

#include <QFile>
#include <QSaveFile>
#include <QSysInfo>
#include <QtEndian>

#include "platform/dataset/EDataSetError.h"
#include "platform/dataset/TCrc32.h"
#include "platform/dataset/TDateTime.h"

namespace {

constexpr char KMagic[8] = {'K', 'V', 'D', 'S', '\r', '\n', '\x1a', '\n'};
constexpr quint32 KFormatVersion = 1;
// A file larger than 2^30 bytes is refused before any buffer is allocated for it.
constexpr qint64 KMaxFileSize = qint64(1) << 30;
// Write flushes once the buffer holds at least this many bytes, so output reaches the file in
// chunks of about this size.
constexpr qsizetype KWriteChunk = 1 << 20;
constexpr bool KLittleEndianHost = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

// Little-endian bytes of a value array, in place.
template <typename T> void SwapToLittleEndian(T* values, std::size_t count)
{
    // On a little-endian host the bytes already match the file and the loop is compiled out.
    // Elsewhere each value is byte-swapped, which serves reading and writing alike because a swap
    // is its own inverse.
    if constexpr (!KLittleEndianHost)
        for (std::size_t i = 0; i < count; ++i)
            values[i] = qbswap(values[i]);
}

class TFileReader
{
public:
    // Keeps a pointer into data rather than a copy, so data must outlive the reader.
    TFileReader(const QByteArray& data, const QString& fileName)
        : FData(reinterpret_cast<const uchar*>(data.constData())),
          FSize(static_cast<std::size_t>(data.size())), FFileName(fileName)
    {}

    [[noreturn]] void Fail(const QString& reason) const
    {
        throw EDataSetCorruptFile(
            QStringLiteral("%1 is not a valid dataset file: %2").arg(FFileName, reason));
    }

    std::size_t Remaining() const { return FSize - FPos; }

    // Every read passes through here. The bounds check comes before the advance, so FPos never
    // passes FSize, and a short file fails with the name of the part being read.
    const uchar* Take(std::size_t bytes, const char* what)
    {
        if (bytes > Remaining())
            Fail(QStringLiteral("it ends within %1").arg(QLatin1String(what)));
        const uchar* data = FData + FPos;
        FPos += bytes;
        return data;
    }

    template <typename T> T Read(const char* what) { return qFromLittleEndian<T>(Take(sizeof(T), what)); }

    // The bytes are copied with memcpy because a position in the file carries no alignment
    // guarantee for T.
    template <typename T> std::vector<T> ReadArray(std::size_t count, const char* what)
    {
        const uchar* data = Take(count * sizeof(T), what);
        std::vector<T> values(count);
        if (count > 0)
            std::memcpy(values.data(), data, count * sizeof(T));
        SwapToLittleEndian(values.data(), count);
        return values;
    }

    // Example: 10 nulls take (10+7)/8 = 2 bytes, and record 9 (0-based) is bit 1 of byte 1.
    std::vector<bool> ReadNulls(std::size_t count)
    {
        const uchar* bits = Take((count + 7) / 8, "a null bitmap");
        std::vector<bool> nulls(count);
        for (std::size_t i = 0; i < count; ++i)
            nulls[i] = (bits[i / 8] >> (i % 8)) & 1;
        return nulls;
    }

private:
    const uchar* FData;
    std::size_t FSize;
    std::size_t FPos = 0;
    QString FFileName;
};

class TFileWriter
{
public:
    explicit TFileWriter(QSaveFile& file) : FFile(file) { FBuffer.reserve(KWriteChunk + 4096); }

    void Write(const void* data, std::size_t size)
    {
        FBuffer.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        if (FBuffer.size() >= KWriteChunk)
            Flush();
    }

    // Stores the value as little-endian bytes before buffering them, so the file does not depend
    // on host byte order.
    template <typename T> void Write(T value)
    {
        uchar bytes[sizeof(T)];
        qToLittleEndian(value, bytes);
        Write(bytes, sizeof(T));
    }

    // On a little-endian host the UTF-16 units are copied as they are; otherwise each unit goes
    // through the typed Write to be swapped. No length is written here, so callers write it first.
    void WriteText(QStringView text)
    {
        if constexpr (KLittleEndianHost) {
            Write(text.utf16(), static_cast<std::size_t>(text.size()) * 2);
        } else {
            for (const QChar c : text)
                Write(c.unicode());
        }
    }

    // The buffered bytes are flushed, and so checksummed, first. The CRC itself goes straight to
    // the file, bypassing Flush, so it is never folded into itself.
    void Finish()
    {
        Flush();
        uchar bytes[4];
        qToLittleEndian(FCrc, bytes);
        WriteThrough(bytes, sizeof(bytes));
    }

private:
    void Flush()
    {
        // The running CRC is passed in and updated for each chunk in write order, before that
        // chunk goes to the file.
        FCrc = Crc32(FBuffer.constData(), static_cast<std::size_t>(FBuffer.size()), FCrc);
        WriteThrough(FBuffer.constData(), FBuffer.size());
        FBuffer.clear();
    }

    void WriteThrough(const void* data, qint64 size)
    {
        if (FFile.write(static_cast<const char*>(data), size) != size)
            throw EDataSetFileError(
                QStringLiteral("Cannot write %1: %2").arg(FFile.fileName(), FFile.errorString()));
    }

    QSaveFile& FFile;
    QByteArray FBuffer;
    std::uint32_t FCrc = 0;
};

// A read that returns fewer bytes than the file size counts as a read error, not as corruption.
QByteArray ReadWholeFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EDataSetFileError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    const qint64 size = file.size();
    if (size > KMaxFileSize)
        throw EDataSetCorruptFile(QStringLiteral("%1 is too large to be a dataset file").arg(fileName));
    QByteArray data(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (file.read(data.data(), size) != size)
        throw EDataSetFileError(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    return data;
}

void CheckEnvelope(const QByteArray& data, TFileReader& reader)
{
    // The mark is tested before the checksum, so a file of another kind is reported as such and
    // not as damaged.
    if (data.size() < qsizetype(sizeof(KMagic)) || std::memcmp(data.constData(), KMagic, sizeof(KMagic)) != 0)
        reader.Fail(QStringLiteral("it does not start with the dataset mark"));
    // The smallest acceptable file is the mark, the version and the trailing CRC: 8 + 4 + 4 = 16
    // bytes.
    if (data.size() < qsizetype(sizeof(KMagic) + 2 * sizeof(quint32)))
        reader.Fail(QStringLiteral("it ends within the header"));
    // The CRC covers every byte except its own last four.
    const qsizetype checkedSize = data.size() - qsizetype(sizeof(quint32));
    const quint32 stored = qFromLittleEndian<quint32>(data.constData() + checkedSize);
    if (Crc32(data.constData(), static_cast<std::size_t>(checkedSize)) != stored)
        reader.Fail(QStringLiteral("its checksum does not match (damaged or truncated)"));
    // Consumes the mark and the version. The trailing CRC still counts in Remaining, which
    // ReadDataSetFile checks at the end.
    reader.Take(sizeof(KMagic), "the header");
    const quint32 version = reader.Read<quint32>("the header");
    if (version != KFormatVersion)
        reader.Fail(QStringLiteral("its format version %1 is not supported").arg(version));
}

TFieldDefs ReadFieldDefs(TFileReader& reader)
{
    const quint32 count = reader.Read<quint32>("the field definitions");
    // A count of zero is refused, which also keeps MinimumRecordBytes above zero when it is later
    // used as a divisor.
    if (count == 0 || count > TFieldDefs::KMaxFields)
        reader.Fail(QStringLiteral("it declares %1 fields").arg(count));
    TFieldDefs defs;
    for (quint32 i = 0; i < count; ++i) {
        const auto type = reader.Read<quint8>("the field definitions");
        const auto flags = reader.Read<quint8>("the field definitions");
        const auto nameLength = reader.Read<quint16>("the field definitions");
        const auto size = reader.Read<qint32>("the field definitions");
        // Only bit 0 (required) is defined, so any other flag value is refused.
        if (flags > 1)
            reader.Fail(QStringLiteral("field %1 has unknown flags").arg(i + 1));
        std::vector<char16_t> name = reader.ReadArray<char16_t>(nameLength, "the field definitions");
        defs.Add(QString(reinterpret_cast<const QChar*>(name.data()), nameLength),
                 static_cast<TFieldType>(type), size, flags == 1);
    }
    // A definition error from Validate is raised again as a corrupt-file error that names the
    // file.
    try {
        defs.Validate();
    } catch (const EDataSetError& error) {
        reader.Fail(error.Message());
    }
    return defs;
}

// A lower bound on the bytes per record: 4 for an integer or a text length, 8 for a date-time,
// with bitmaps and text characters left out. Example: integer, text and date-time fields give 16,
// so 100 remaining bytes admit at most 6 records.
std::size_t MinimumRecordBytes(const TFieldDefs& defs)
{
    std::size_t bytes = 0;
    for (int i = 0; i < defs.Count(); ++i)
        bytes += defs[i].DataType == TFieldType::ftDateTime ? sizeof(double) : sizeof(quint32);
    return bytes;
}

void ReadIntegerColumn(TFileReader& reader, const TFieldDef& def, std::size_t count, qint32 nextAutoInc,
                       TFieldColumn& column)
{
    // The bitmap comes first, then the values, matching the order in which WriteDataSetFile emits
    // each column.
    std::vector<bool> nulls = reader.ReadNulls(count);
    std::vector<qint32> values = reader.ReadArray<qint32>(count, "integer values");
    // Auto-increment values must be present and lie in 1..nextAutoInc-1. With nextAutoInc 5, the
    // values 1 to 4 pass and 5 fails.
    if (def.DataType == TFieldType::ftAutoInc)
        for (std::size_t i = 0; i < count; ++i)
            if (nulls[i] || values[i] < 1 || values[i] >= nextAutoInc)
                reader.Fail(QStringLiteral("auto-increment value %1 of record %2 is out of range")
                                .arg(values[i])
                                .arg(i + 1));
    column.AssignIntegers(std::move(values), std::move(nulls));
}

void ReadStringColumn(TFileReader& reader, const TFieldDef& def, std::size_t count, TFieldColumn& column)
{
    std::vector<bool> nulls = reader.ReadNulls(count);
    const std::vector<quint32> lengths = reader.ReadArray<quint32>(count, "text lengths");
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // A null text must have length 0, and when the field has a positive Size no text may be
        // longer than that Size.
        if ((nulls[i] && lengths[i] != 0) || (def.Size > 0 && lengths[i] > quint32(def.Size)))
            reader.Fail(QStringLiteral("text %1 of field '%2' has a wrong length").arg(i + 1).arg(def.Name));
        total += lengths[i];
    }
    // The sum is kept in 64 bits and compared in characters before the array is allocated, so the
    // declared lengths cannot ask for more memory than the file holds.
    if (total > reader.Remaining() / sizeof(char16_t))
        reader.Fail(QStringLiteral("it ends within the texts of field '%1'").arg(def.Name));
    std::vector<char16_t> chars = reader.ReadArray<char16_t>(static_cast<std::size_t>(total), "texts");
    std::vector<TStringRef> refs(count);
    // Texts lie back to back in one array. Example: lengths 3, 0 and 5 give the references (0,3),
    // (3,0) and (3,5).
    quint32 offset = 0;
    for (std::size_t i = 0; i < count; ++i) {
        refs[i] = {offset, lengths[i]};
        offset += lengths[i];
    }
    column.AssignStrings(std::move(chars), std::move(refs), std::move(nulls));
}

// Date-times from 1 January 0001 to 31 December 9999: anything else (not a number, infinite, or far
// outside) is no date that the program writes, and it could not be sorted or shown.
void ReadDateTimeColumn(TFileReader& reader, const TFieldDef& def, std::size_t count, TFieldColumn& column)
{
    std::vector<bool> nulls = reader.ReadNulls(count);
    std::vector<double> values = reader.ReadArray<double>(count, "date-time values");
    for (std::size_t i = 0; i < count; ++i)
        if (!(values[i] >= KMinDateTime && values[i] <= KMaxDateTime))
            reader.Fail(QStringLiteral("date-time %1 of field '%2' is out of range").arg(i + 1).arg(def.Name));
    column.AssignDateTimes(std::move(values), std::move(nulls));
}

} // namespace

std::shared_ptr<TRecordStore> ReadDataSetFile(const QString& fileName)
{
    const QByteArray data = ReadWholeFile(fileName);
    TFileReader reader(data, fileName);
    CheckEnvelope(data, reader);
    const TFieldDefs defs = ReadFieldDefs(reader);
    const qint32 nextAutoInc = reader.Read<qint32>("the header");
    const std::size_t count = reader.Read<quint32>("the header");
    // The header is read as definitions, then the next auto-increment value, then the count; both
    // checks come after the reads.
    if (nextAutoInc < 1)
        reader.Fail(QStringLiteral("its next auto-increment value %1 is out of range").arg(nextAutoInc));
    // A record count that the remaining bytes cannot hold is refused before any column is sized by
    // it.
    if (count > reader.Remaining() / MinimumRecordBytes(defs))
        reader.Fail(QStringLiteral("it declares %1 records that it cannot hold").arg(count));

    auto store = std::make_shared<TRecordStore>(defs);
    for (int i = 0; i < defs.Count(); ++i) {
        TFieldColumn& column = store->LoadColumn(i);
        switch (defs[i].DataType) {
        case TFieldType::ftString:
            ReadStringColumn(reader, defs[i], count, column);
            break;
        case TFieldType::ftDateTime:
            ReadDateTimeColumn(reader, defs[i], count, column);
            break;
        // Every other field type is read as 32-bit integers, with the auto-increment check.
        default:
            ReadIntegerColumn(reader, defs[i], count, nextAutoInc, column);
        }
    }
    // Exactly the 4 CRC bytes, already verified, must remain. Anything else means the columns and
    // the declared counts disagree.
    if (reader.Remaining() != sizeof(quint32))
        reader.Fail(QStringLiteral("it has unexpected bytes after its records"));
    // The store gets its record count and counter only after every column has been read and
    // checked.
    store->FinishLoad(count, nextAutoInc);
    return store;
}

void WriteDataSetFile(const TRecordStore& store, const QString& fileName)
{
    // QSaveFile writes to a temporary file. If an exception leaves this function before commit,
    // the temporary is discarded and the target is untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EDataSetFileError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
    TFileWriter writer(file);
    writer.Write(KMagic, sizeof(KMagic));
    writer.Write(KFormatVersion);
    const TFieldDefs& defs = store.FieldDefs();
    writer.Write(quint32(defs.Count()));
    for (int i = 0; i < defs.Count(); ++i) {
        writer.Write(quint8(defs[i].DataType));
        writer.Write(quint8(defs[i].Required ? 1 : 0));
        writer.Write(quint16(defs[i].Name.size()));
        writer.Write(qint32(defs[i].Size));
        writer.WriteText(defs[i].Name);
    }
    // Records are written in natural order, so row i of the file is the slot order[i], whatever
    // the slot numbers are.
    const std::vector<quint32>& order = store.Order();
    writer.Write(store.NextAutoInc());
    writer.Write(quint32(order.size()));
    for (int i = 0; i < defs.Count(); ++i) {
        const TFieldColumn& column = store.Column(i);
        // One bitmap per field: bit row%8 of byte row/8, mirroring ReadNulls.
        std::vector<uchar> nulls((order.size() + 7) / 8);
        for (std::size_t row = 0; row < order.size(); ++row)
            nulls[row / 8] |= uchar(column.IsNull(order[row]) << (row % 8));
        writer.Write(nulls.data(), nulls.size());
        switch (defs[i].DataType) {
        // All lengths come before all characters, the layout ReadStringColumn expects.
        case TFieldType::ftString:
            for (const quint32 slot : order)
                writer.Write(quint32(column.String(slot).size()));
            for (const quint32 slot : order)
                writer.WriteText(column.String(slot));
            break;
        case TFieldType::ftDateTime:
            for (const quint32 slot : order)
                writer.Write(column.DateTime(slot));
            break;
        default:
            for (const quint32 slot : order)
                writer.Write(column.Integer(slot));
        }
    }
    writer.Finish();
    // Only commit replaces the target, and it reports failure when the temporary could not be
    // completed or moved into place.
    if (!file.commit())
        throw EDataSetFileError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}
