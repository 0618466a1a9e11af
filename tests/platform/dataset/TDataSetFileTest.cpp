/*
 * Tests the binary file format of TDataSet through SaveToFile and LoadFromFile. The fixture fills
 * a dataset that has one field of each type with awkward values. ExpectCorrupt writes given bytes,
 * requires LoadFromFile to throw EDataSetCorruptFile, and checks that the fixture's records are
 * unchanged. Damaged files come from truncation, flipped bytes, foreign content and TFileBuilder,
 * which assembles files by hand and seals them with a correct trailing Crc32. Two tests interrupt
 * saves, one through a file size limit and one by killing a helper process. Each then requires the
 * old file or a complete new one to remain.
 */
#include "platform/dataset/TDataSetFile.h"

#include <sys/resource.h>

#include <cmath>
#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include "SaveLoopVersions.h"
#include "platform/dataset/EDataSetError.h"
#include "platform/dataset/TCrc32.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDateTime.h"
#include "support/TTestFiles.h"

namespace {

// Title is the only field given a size and the true flag, so the round trip checks that both
// survive.
TFieldDefs AllTypeDefs()
{
    TFieldDefs defs;
    defs.Add(QStringLiteral("AID"), TFieldType::ftAutoInc);
    defs.Add(QStringLiteral("Title"), TFieldType::ftString, 40, true);
    defs.Add(QStringLiteral("Bitrates"), TFieldType::ftString);
    defs.Add(QStringLiteral("Plays"), TFieldType::ftInteger);
    defs.Add(QStringLiteral("LastPlayDateTime"), TFieldType::ftDateTime);
    return defs;
}

// A field left as an empty TFieldValue stays null, because AppendRow only sets a field whose
// variant holds a matching alternative.
struct TRow
{
    QString Title;
    TFieldValue Bitrates;
    TFieldValue Plays;
    TFieldValue LastPlay;
};

// std::get_if returns null for any other alternative, so the Plays field stays null when the
// variant holds a QString, for example.
void AppendRow(TDataSet& dataSet, const TRow& row)
{
    dataSet.Append();
    dataSet.FieldByName(u"Title").SetAsString(row.Title);
    if (const auto* text = std::get_if<QString>(&row.Bitrates))
        dataSet.FieldByName(u"Bitrates").SetAsString(*text);
    if (const auto* number = std::get_if<qint32>(&row.Plays))
        dataSet.FieldByName(u"Plays").SetAsInteger(*number);
    if (const auto* dateTime = std::get_if<TDateTime>(&row.LastPlay))
        dataSet.FieldByName(u"LastPlayDateTime").SetAsDateTime(*dateTime);
    dataSet.Post();
}

// Texts, nulls, empty texts, negative and extreme numbers.
const TRow KRows[] = {
    {QStringLiteral("Радио Рекорд"), QStringLiteral("64 128"), 3, 45000.75},
    {QStringLiteral("Null fields"), {}, {}, {}},
    {QString(), QString(), std::numeric_limits<qint32>::min(), -1.25},
    {QStringLiteral("Emoji 🎵 and tab\t"), QStringLiteral("320"), std::numeric_limits<qint32>::max(), 0.0},
};

// Reads the fields in a fixed order, so records of two datasets compare position by position.
std::vector<TFieldValue> RecordValues(TDataSet& dataSet)
{
    std::vector<TFieldValue> values;
    for (const char16_t* name : {u"AID", u"Title", u"Bitrates", u"Plays", u"LastPlayDateTime"})
        values.push_back(dataSet.FieldByName(name).Value());
    return values;
}

std::vector<std::vector<TFieldValue>> AllRecords(TDataSet& dataSet)
{
    std::vector<std::vector<TFieldValue>> records;
    // Walks the current order from First to Eof and leaves the cursor at Eof.
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        records.push_back(RecordValues(dataSet));
    return records;
}

// Builds dataset files by hand, for shapes our writer never produces.
class TFileBuilder
{
public:
    // Appends the fixed eight bytes that start a file.
    TFileBuilder& Magic()
    {
        FBytes.append("KVDS\r\n\x1a\n", 8);
        return *this;
    }
    // Writes value as little-endian bytes whose width comes from T, so Add(1) writes a 4-byte int
    // and Add(quint8(0)) a single byte.
    template <typename T> TFileBuilder& Add(T value)
    {
        uchar bytes[sizeof(T)];
        qToLittleEndian(value, bytes);
        FBytes.append(reinterpret_cast<const char*>(bytes), sizeof(T));
        return *this;
    }
    // The field definition as the file lays it out: a type byte, a flags byte, the name's length
    // in UTF-16 units as 16 bits, a 32-bit value written as 0, and then the name's units.
    TFileBuilder& Field(TFieldType type, const QString& name, quint8 flags = 0)
    {
        Add(quint8(type)).Add(flags).Add(quint16(name.size())).Add(qint32(0));
        for (const QChar c : name)
            Add(c.unicode());
        return *this;
    }
    // Appends the little-endian Crc32 of all bytes so far, so the checksum passes and only the
    // loader's other checks can refuse the file.
    QByteArray Sealed() const
    {
        QByteArray bytes = FBytes;
        const quint32 crc = Crc32(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        uchar crcBytes[4];
        qToLittleEndian(crc, crcBytes);
        return bytes.append(reinterpret_cast<const char*>(crcBytes), 4);
    }

private:
    QByteArray FBytes;
};

class TDataSetFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FFileName = FDir.filePath(QStringLiteral("stations.db"));
        // Each test starts from the four KRows records, which get AIDs 1 to 4 in order.
        FDataSet.FieldDefs() = AllTypeDefs();
        FDataSet.CreateDataSet();
        for (const TRow& row : KRows)
            AppendRow(FDataSet, row);
    }

    // Loading must fail with EDataSetCorruptFile and leave a loaded dataset as it was.
    void ExpectCorrupt(const QByteArray& bytes, const std::string& what)
    {
        const QString damaged = FDir.filePath(QStringLiteral("damaged.db"));
        ASSERT_TRUE(WriteTestFile(damaged, bytes));
        // Taken before the load, this snapshot shows that a refused file leaves the loaded records
        // untouched.
        const auto before = AllRecords(FDataSet);
        EXPECT_THROW(FDataSet.LoadFromFile(damaged), EDataSetCorruptFile) << what;
        EXPECT_EQ(AllRecords(FDataSet), before) << what;
    }

    QTemporaryDir FDir;
    QString FFileName;
    TDataSet FDataSet;
};

} // namespace

TEST_F(TDataSetFileTest, SaveAndLoadKeepFieldsValuesAndNaturalOrder)
{
    // The delete and the insert reorder the records. The index is made current and then cleared,
    // so the file must hold the natural order and no index selection.
    FDataSet.SetRecNo(2);
    FDataSet.Delete();
    FDataSet.Insert();
    FDataSet.FieldByName(u"Title").SetAsString(QStringLiteral("Inserted second"));
    FDataSet.Post();
    FDataSet.AddIndex(QStringLiteral("DescAIDIndex"), QStringLiteral("AID"), {.Descending = true});
    FDataSet.SetIndexName(QStringLiteral("DescAIDIndex")); // the file keeps the natural order
    FDataSet.SetIndexName(QString());
    const auto saved = AllRecords(FDataSet);
    FDataSet.SaveToFile(FFileName);

    TDataSet loaded;
    loaded.LoadFromFile(FFileName);
    // The field definitions, including Title's size and flag, must come back equal.
    EXPECT_EQ(loaded.FieldDefs(), AllTypeDefs());
    EXPECT_EQ(AllRecords(loaded), saved);
    EXPECT_EQ(loaded.IndexName(), QString());
    // Record 2 is the inserted one, which set only Title. Record 3 is KRows' third row, whose
    // empty QString texts must load as empty rather than null.
    loaded.SetRecNo(2);
    EXPECT_TRUE(loaded.FieldByName(u"Plays").IsNull());
    EXPECT_TRUE(loaded.FieldByName(u"Bitrates").IsNull());
    loaded.SetRecNo(3);
    EXPECT_FALSE(loaded.FieldByName(u"Title").IsNull()); // empty, not null
    EXPECT_FALSE(loaded.FieldByName(u"Bitrates").IsNull());
}

TEST_F(TDataSetFileTest, AutoIncrementContinuesAfterLoadWithoutReusingDeletedNumbers)
{
    // Deleting the highest AID, 4, still leaves the counter at 5 in the file, so the append after
    // loading gets 5 and not 4.
    FDataSet.Last();
    FDataSet.Delete(); // AID 4
    FDataSet.SaveToFile(FFileName);
    TDataSet loaded;
    loaded.LoadFromFile(FFileName);
    AppendRow(loaded, {QStringLiteral("After load"), {}, {}, {}});
    EXPECT_EQ(loaded.FieldByName(u"AID").AsInteger(), 5);
}

TEST_F(TDataSetFileTest, EmptyDataSetFromDefinitionsRoundTrips)
{
    TDataSet empty;
    empty.FieldDefs() = FDataSet.FieldDefs();
    empty.CreateDataSet();
    empty.SaveToFile(FFileName);
    TDataSet loaded;
    loaded.LoadFromFile(FFileName);
    EXPECT_EQ(loaded.RecordCount(), 0);
    EXPECT_EQ(loaded.FieldDefs(), AllTypeDefs());
}

TEST_F(TDataSetFileTest, MissingFileIsAFileError)
{
    // A missing file or folder raises EDataSetFileError rather than the corrupt-file error, and
    // the records stay as they were.
    EXPECT_THROW(FDataSet.LoadFromFile(FDir.filePath(QStringLiteral("missing.db"))), EDataSetFileError);
    EXPECT_THROW(FDataSet.SaveToFile(FDir.filePath(QStringLiteral("no/such/folder.db"))), EDataSetFileError);
    EXPECT_EQ(FDataSet.RecordCount(), 4);
}

TEST_F(TDataSetFileTest, EveryTruncationIsRefused)
{
    FDataSet.SaveToFile(FFileName);
    const QByteArray good = ReadTestFile(FFileName);
    // Every proper prefix, from 0 bytes up to one byte short, must be refused.
    for (qsizetype size = 0; size < good.size(); ++size)
        ExpectCorrupt(good.left(size), "truncated to " + std::to_string(size) + " bytes");
}

TEST_F(TDataSetFileTest, EveryFlippedByteIsRefused)
{
    FDataSet.SaveToFile(FFileName);
    const QByteArray good = ReadTestFile(FFileName);
    for (qsizetype i = 0; i < good.size(); ++i) {
        QByteArray damaged = good;
        // XOR with 0x10 changes a single bit of one byte at a time.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x10);
        ExpectCorrupt(damaged, "byte " + std::to_string(i) + " flipped");
    }
}

TEST_F(TDataSetFileTest, ForeignFilesAreRefused)
{
    // None of these is a dataset file, and each must be refused in the same way as a damaged one.
    ExpectCorrupt(QByteArray(), "empty file");
    ExpectCorrupt(QByteArray("[{\"nm\":\"Jazz\",\"id\":7}]"), "JSON document");
    ExpectCorrupt(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "PNG header");
    ExpectCorrupt(QByteArray(4096, '\0'), "zeros");
}

TEST_F(TDataSetFileTest, WellSealedFilesWithImpossibleShapesAreRefused)
{
    // After the fields come a signed auto-increment counter and an unsigned record count. Then,
    // for each record and field, a null byte is followed by the value: a 32-bit length and UTF-16
    // units for text, 32 bits for an integer, or a double for a date-time.
    const auto header = [](quint32 version = 1) { return TFileBuilder().Magic().Add(version); };
    const auto oneTextField = [&] { return header().Add(quint32(1)).Field(TFieldType::ftString, "T"); };
    const auto oneAutoIncField = [&] { return header().Add(quint32(1)).Field(TFieldType::ftAutoInc, "AID"); };
    const auto oneDateField = [&] { return header().Add(quint32(1)).Field(TFieldType::ftDateTime, "D"); };
    // Every case is sealed with a correct checksum, so only the shape rule the case names can
    // refuse it. For example, counter 3 with a record whose AID is 3 breaks the rule that stored
    // values stay below the counter.
    const std::pair<const char*, QByteArray> cases[] = {
        {"format version 2",
         header(2).Add(quint32(1)).Field(TFieldType::ftInteger, "I").Add(1).Add(0u).Sealed()},
        {"2^31 fields", header().Add(quint32(0x80000000)).Sealed()},
        {"no fields", header().Add(quint32(0)).Add(1).Add(0u).Sealed()},
        {"name of 65535 characters",
         header().Add(quint32(1)).Add(quint8(2)).Add(quint8(0)).Add(quint16(0xFFFF)).Add(0).Sealed()},
        {"unknown field type",
         header().Add(quint32(1)).Field(static_cast<TFieldType>(9), "X").Add(1).Add(0u).Sealed()},
        {"unknown flags",
         header().Add(quint32(1)).Field(TFieldType::ftInteger, "I", 0x80).Add(1).Add(0u).Sealed()},
        {"two fields of one name", header()
                                       .Add(quint32(2))
                                       .Field(TFieldType::ftInteger, "A")
                                       .Field(TFieldType::ftInteger, "a")
                                       .Add(1)
                                       .Add(0u)
                                       .Sealed()},
        {"4 Gi records", oneTextField().Add(1).Add(0xFFFFFFFFu).Sealed()},
        {"a text of 4 Gi characters", oneTextField().Add(1).Add(1u).Add(quint8(0)).Add(0xFFFFFFF0u).Sealed()},
        {"a null text with characters",
         oneTextField().Add(1).Add(1u).Add(quint8(1)).Add(1u).Add(quint16('x')).Sealed()},
        {"a byte after the records", oneTextField().Add(1).Add(0u).Add(quint8(0)).Sealed()},
        {"auto-increment value not below the counter",
         oneAutoIncField().Add(3).Add(1u).Add(quint8(0)).Add(3).Sealed()},
        {"null auto-increment value", oneAutoIncField().Add(3).Add(1u).Add(quint8(1)).Add(1).Sealed()},
        {"counter below 1", oneAutoIncField().Add(0).Add(0u).Sealed()},
        {"a date-time that is not a number", oneDateField().Add(1).Add(1u).Add(quint8(0)).Add(std::nan("")).Sealed()},
        {"an infinite date-time", oneDateField().Add(1).Add(1u).Add(quint8(0)).Add(-HUGE_VAL).Sealed()},
        {"a date-time after the year 9999", oneDateField().Add(1).Add(1u).Add(quint8(0)).Add(1e300).Sealed()},
        {"a date-time before the year 1", oneDateField().Add(1).Add(1u).Add(quint8(0)).Add(-693594.5).Sealed()},
    };
    for (const auto& [what, bytes] : cases)
        ExpectCorrupt(bytes, what);

    // One record holding the non-null one-character text "x".
    ASSERT_TRUE(WriteTestFile(FFileName, oneTextField().Add(1).Add(1u).Add(quint8(0)).Add(1u).Add(quint16('x')).Sealed()));
    TDataSet sound; // the builder itself makes loadable files
    sound.LoadFromFile(FFileName);
    EXPECT_EQ(sound.FieldByName(u"T").AsString(), QStringLiteral("x"));

    // The first and the last day of the date-times a file may hold.
    for (const TDateTime edge : {KMinDateTime, KMaxDateTime}) {
        // The first and last allowed date-times must load exactly, bounding the range whose
        // outside values were refused above.
        ASSERT_TRUE(WriteTestFile(
            FFileName, header().Add(quint32(1)).Field(TFieldType::ftDateTime, "D").Add(1).Add(1u).Add(quint8(0)).Add(edge).Sealed()));
        sound.LoadFromFile(FFileName);
        EXPECT_EQ(sound.FieldByName(u"D").AsDateTime(), edge);
    }
}

// A save that runs out of room (here: the file size limit, as on a full disk) raises and leaves
// the previous file whole.
TEST_F(TDataSetFileTest, FailedSaveKeepsThePreviousFile)
{
    FDataSet.SaveToFile(FFileName);
    const QByteArray previous = ReadTestFile(FFileName);
    for (int i = 0; i < 5000; ++i)
        AppendRow(FDataSet, {QStringLiteral("A title long enough to need room %1").arg(i), {}, i, {}});

    // Caps this process's file size at 64 KiB, which the 5000 extra records exceed. Ignoring
    // SIGXFSZ makes the oversized write return an error instead of ending the test process.
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = original;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    EXPECT_THROW(FDataSet.SaveToFile(FFileName), EDataSetFileError);
    // Restores the limit and the handler before the checks, so a failed expectation cannot leave
    // them in place.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadTestFile(FFileName), previous);
    // Only stations.db remains, so the failed save left no other file behind.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList{QStringLiteral("stations.db")});
}

// A process killed at any moment of a save leaves either the old or the new file, never a mix.
// Each round lets the helper finish one save, then kills it a little later within the next ones.
TEST(TDataSetFileSave, KilledSaveLeavesAWholeFile)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("saved.db"));
    CreateSaveLoopFile(fileName);
    int lastVersion = 0;
    // Rising delays move the kill to different moments within the saves that follow the first.
    for (const int delayMs : {0, 1, 2, 3, 5, 8, 12, 17, 23, 30}) {
        QProcess saver;
        saver.start(QStringLiteral(KOLVENA_SAVE_LOOP_HELPER), {fileName});
        ASSERT_TRUE(saver.waitForStarted(5000));
        // Waiting for the first "saved N" line ensures that at least one save finished in this
        // round.
        ASSERT_TRUE(saver.waitForReadyRead(10000)) << "the helper saved nothing";
        QThread::msleep(delayMs);
        saver.kill(); // SIGKILL
        ASSERT_TRUE(saver.waitForFinished(5000));
        int version = -1;
        // The file must load whole, and its version must exceed the last round's, since each round
        // completes at least one save.
        ASSERT_NO_THROW(version = LoadSaveLoopVersion(fileName))
            << "killed " << delayMs << " ms after a save";
        EXPECT_GT(version, lastVersion);
        lastVersion = version;
    }
}
