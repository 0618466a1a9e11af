/*
 * Checks TRegistry and its per-user hive file, read through TRegistryHive, by what the tests
 * expect. Key paths and value names match regardless of case, and each value keeps its type.
 * Wrong-type and missing reads throw, and deletes report whether anything was removed. A damaged
 * hive file is moved aside and replaced by an empty hive. Three RegistryWriter processes writing
 * at the same time all keep their values.
 */
#include "platform/registry/TRegistry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "platform/registry/TRegistryHive.h"
#include "support/TScopedUserEnvironment.h"

namespace {

// The environment member is built before each TEST_F body and destroyed after it, so all registry
// work in a test happens inside that scope.
class TRegistryTest : public ::testing::Test
{
protected:
    TScopedUserEnvironment FEnvironment;
};

// The key is created under one spelling and opened without create under another, so the open
// succeeds only if the paths match regardless of case; the value is then found and read under two
// more spellings.
TEST_F(TRegistryTest, KeyPathsAndValueNamesIgnoreCase)
{
    TRegistry writer;
    ASSERT_TRUE(writer.OpenKey("SOFTWARE\\Kolvena", true));
    writer.WriteInteger("Volume", 130);

    TRegistry reader;
    ASSERT_TRUE(reader.OpenKey("software\\KOLVENA", false));
    EXPECT_TRUE(reader.ValueExists("VOLUME"));
    EXPECT_EQ(reader.ReadInteger("volume"), 130);
    EXPECT_TRUE(reader.KeyExists("Software"));
}

// With create false a missing key is not made. A TRegistry on HKEY_LOCAL_MACHINE is expected to
// fail even with create set.
TEST_F(TRegistryTest, OpenWithoutCreateFailsForMissingKeyAndOtherRoots)
{
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey("SOFTWARE\\Missing", false));
    TRegistry machine(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(machine.OpenKey("SOFTWARE", true));
}

// Reading with a typed reader that does not match the stored type throws ERegistryException, and
// so does reading a value that is absent. ReadString also takes the expand-string type and returns
// "%HOME%" as stored, without expanding it.
TEST_F(TRegistryTest, TypedValuesRoundTripAndWrongTypeReadsFail)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Kolvena", true));
    registry.WriteInteger("Int", -5);
    registry.WriteString("Text", QString::fromUtf8("Привет"));
    registry.WriteExpandString("Expand", "%HOME%");
    // The explicit length 3 keeps all three bytes; without it the leading zero byte would end the
    // array.
    registry.WriteBinaryData("Bin", QByteArray("\x00\x01\xff", 3));

    EXPECT_EQ(registry.ReadInteger("Int"), -5);
    EXPECT_EQ(registry.ReadString("Text"), QString::fromUtf8("Привет"));
    EXPECT_EQ(registry.ReadString("Expand"), "%HOME%");
    EXPECT_EQ(registry.ReadBinaryData("Bin"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(registry.GetDataType("Int"), TRegDataType::rdInteger);
    EXPECT_EQ(registry.GetDataType("Expand"), TRegDataType::rdExpandString);

    EXPECT_THROW(registry.ReadInteger("Text"), ERegistryException);
    EXPECT_THROW(registry.ReadString("Int"), ERegistryException);
    EXPECT_THROW(registry.ReadBinaryData("Int"), ERegistryException);
    EXPECT_THROW(registry.ReadInteger("Missing"), ERegistryException);
}

// DeleteValue ignores case ("x" removes "X") and returns false on the second call, once nothing is
// left. DeleteKey("a\\b") removes B together with C but keeps A.
TEST_F(TRegistryTest, DeleteValueAndKey)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("A\\B\\C", true));
    registry.WriteInteger("X", 1);
    EXPECT_TRUE(registry.DeleteValue("x"));
    EXPECT_FALSE(registry.ValueExists("X"));
    EXPECT_FALSE(registry.DeleteValue("X"));
    EXPECT_TRUE(registry.DeleteKey("a\\b"));
    EXPECT_FALSE(registry.KeyExists("A\\B\\C"));
    EXPECT_TRUE(registry.KeyExists("A"));
}

// The writable open creates K; the read-only reopen then makes any write throw.
TEST_F(TRegistryTest, ReadOnlyKeyRefusesWrites)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("K", true));
    ASSERT_TRUE(registry.OpenKeyReadOnly("K"));
    EXPECT_THROW(registry.WriteInteger("X", 1), ERegistryException);
}

// A fresh TRegistry has no open key, so value operations throw instead of answering false.
TEST_F(TRegistryTest, ValueOperationsWithoutOpenKeyRaise)
{
    TRegistry registry;
    EXPECT_THROW(registry.ValueExists("X"), ERegistryException);
}

// A damaged hive is kept aside under a new name and the program goes on with an empty hive.
TEST_F(TRegistryTest, DamagedHiveIsMovedAsideAndStartsEmpty)
{
    // Each case holds bytes that cannot load as a hive: cut-off JSON, non-JSON bytes, a dword
    // holding a string, 4294967296 (one above the largest unsigned 32-bit value), a huge negative
    // number, and a type name the format does not know.
    const struct
    {
        const char* Name;
        QByteArray Contents;
    } cases[] = {
        {"truncated", R"({"format":"kolvena-registry","version":1,"keys":{"K":{"val)"},
        {"foreign", QByteArray("\x89PNG\r\n\x1a\n garbage", 17)},
        {"wrong type",
         R"({"format":"kolvena-registry","version":1,"keys":{"K":{"values":{"V":{"type":"dword","data":"x"}}}}})"},
        {"out of range",
         R"({"format":"kolvena-registry","version":1,"keys":{"K":{"values":{"V":{"type":"dword","data":4294967296}}}}})"},
        {"far out of range",
         R"({"format":"kolvena-registry","version":1,"keys":{"K":{"values":{"V":{"type":"dword","data":-1e300}}}}})"},
        {"unknown type",
         R"({"format":"kolvena-registry","version":1,"keys":{"K":{"values":{"V":{"type":"qword","data":1}}}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = TRegistryHive::HiveFilePath();
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.Contents);
        file.close();

        TRegistry registry;
        EXPECT_FALSE(registry.OpenKey("K", false));
        // The entry list is sorted by name, so last() is the greatest matching name. Removing the
        // kept file afterwards leaves only the next case's copy to be found.
        const QStringList aside = QDir(QFileInfo(path).path()).entryList({"registry.hive.damaged-*"});
        ASSERT_FALSE(aside.isEmpty());
        QFile kept(QFileInfo(path).path() + "/" + aside.last());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.Contents);
        kept.close();
        kept.remove();

        // After the move the hive is usable again: K is created, written and read back. DeleteKey
        // through a fresh TRegistry clears K for the next case.
        ASSERT_TRUE(registry.OpenKey("K", true));
        registry.WriteInteger("V", 7);
        EXPECT_EQ(registry.ReadInteger("V"), 7);
        TRegistry().DeleteKey("K");
    }
}

// Writers in several processes at once never lose each other's values.
TEST_F(TRegistryTest, ConcurrentProcessesDoNotLoseWrites)
{
    // Three writers with indexes 0, 1 and 2 run at once. Each must exit with 0 within 30 s, and
    // its output is printed if it fails.
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < 3; ++i) {
        auto process = std::make_unique<QProcess>();
        process->start(KOLVENA_REGISTRY_WRITER, {QString::number(i)});
        children.push_back(std::move(process));
    }
    for (auto& process : children) {
        ASSERT_TRUE(process->waitForFinished(30000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardOutput().toStdString();
    }
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Shared", false));
    // All 60 values must survive, e.g. P2_19 holds 19.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 20; ++j)
            EXPECT_EQ(registry.ReadInteger(QStringLiteral("P%1_%2").arg(i).arg(j)), j);
}

} // namespace
