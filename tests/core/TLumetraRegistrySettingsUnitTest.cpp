#include "core/TLumetraRegistrySettingsUnit.h"

#include <gtest/gtest.h>

#include <functional>

#include <QtEndian>

#include "platform/registry/TRegistry.h"
#include "support/TScopedUserEnvironment.h"

namespace {

using TSettings = TLumetraRegistrySettings;

class TLumetraRegistrySettingsTest : public ::testing::Test
{
protected:
    TRegistry OpenSettingsKey()
    {
        TRegistry registry;
        EXPECT_TRUE(registry.OpenKey("SOFTWARE\\Kolvena", true));
        return registry;
    }

    TScopedUserEnvironment FEnvironment;
};

// Every value reads its default on a fresh hive, and reading stores nothing: an absent value keeps its
// meaning ("never updated", "first start", "place the window").
TEST_F(TLumetraRegistrySettingsTest, FreshHiveReadsDefaultsWithoutStoringThem)
{
    const QString music = FEnvironment.MusicDir() + "/Kolvena/";
    const struct
    {
        QString Name;
        std::function<QVariant()> Read;
        QVariant Default;
    } cases[] = {
        {"Volume", [] { return QVariant(TSettings::Volume()); }, 130},
        {"AutoPlayOnStartUp", [] { return QVariant(TSettings::AutoPlayOnStartUp()); }, true},
        {"AutoPlayOnStartUpTabSheet", [] { return QVariant(TSettings::AutoPlayOnStartUpTabSheet()); }, 0},
        {"rtAutoPlayOnStartUpData", [] { return QVariant(TSettings::AutoPlayOnStartUpData()); }, QString("")},
        {"FormPositionX", [] { return QVariant(TSettings::FormPositionX()); }, 0},
        {"FormPositionY", [] { return QVariant(TSettings::FormPositionY()); }, 0},
        {"FormHeight", [] { return QVariant(TSettings::FormHeight()); }, 0},
        {"LastDBUpdateDateTime", [] { return QVariant(TSettings::LastDBUpdateDateTime()); }, 0.0},
        {"MusicFolder", [] { return QVariant(TSettings::MusicFolder()); }, music},
        {"Reconnect", [] { return QVariant(TSettings::Reconnect()); }, true},
        {"MaxReconnectAttemptsNumber", [] { return QVariant(TSettings::MaxReconnectAttemptsNumber()); }, 0},
        {"ActiveLCID", [] { return QVariant(TSettings::ActiveLCID()); }, 1049},
        {"ShowTrackNotifications", [] { return QVariant(TSettings::ShowTrackNotifications()); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        EXPECT_EQ(c.Read().toString(), c.Default.toString());
        EXPECT_FALSE(TSettings::IsRegistryParamExists(c.Name));
    }
    EXPECT_FALSE(TRegistry().KeyExists("SOFTWARE\\Kolvena"));

    // Beside other values, too; a written value is then stored with its registry type.
    TSettings::SetVolume(100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        if (c.Name == "Volume")
            continue;
        EXPECT_EQ(c.Read().toString(), c.Default.toString());
        EXPECT_FALSE(TSettings::IsRegistryParamExists(c.Name));
    }
    EXPECT_EQ(OpenSettingsKey().GetDataType("Volume"), TRegDataType::rdInteger);
}

TEST_F(TLumetraRegistrySettingsTest, OutOfRangeValuesClampOnReadOnly)
{
    const struct
    {
        QString Name;
        std::int32_t Stored;
        std::function<std::int32_t()> Read;
        std::int32_t Expected;
    } cases[] = {
        {"Volume", 200, [] { return TSettings::Volume(); }, 160},
        {"Volume", -5, [] { return TSettings::Volume(); }, 0},
        {"AutoPlayOnStartUpTabSheet", 7, [] { return int(TSettings::AutoPlayOnStartUpTabSheet()); }, 3},
        {"Reconnect", 5, [] { return int(TSettings::Reconnect()); }, 1},
        {"Reconnect", -1, [] { return int(TSettings::Reconnect()); }, 0},
        {"ShowTrackNotifications", -1, [] { return int(TSettings::ShowTrackNotifications()); }, 0},
        {"MaxReconnectAttemptsNumber", -7, [] { return TSettings::MaxReconnectAttemptsNumber(); }, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString() + " " + std::to_string(c.Stored));
        TRegistry registry = OpenSettingsKey();
        registry.WriteInteger(c.Name, c.Stored);
        EXPECT_EQ(c.Read(), c.Expected);
        EXPECT_EQ(registry.ReadInteger(c.Name), c.Stored);
    }
}

TEST_F(TLumetraRegistrySettingsTest, WritesAreSeenAtOnceAndNotClamped)
{
    TSettings::SetVolume(300);
    TSettings::SetAutoPlayOnStartUp(false);
    TSettings::SetAutoPlayOnStartUpData("5A3C96");
    TSettings::SetLastDBUpdateDateTime(46000.25);
    EXPECT_EQ(OpenSettingsKey().ReadInteger("Volume"), 300);
    EXPECT_EQ(TSettings::Volume(), 160);
    EXPECT_FALSE(TSettings::AutoPlayOnStartUp());
    EXPECT_EQ(OpenSettingsKey().ReadInteger("AutoPlayOnStartUp"), 0);
    EXPECT_EQ(TSettings::AutoPlayOnStartUpData(), "5A3C96");
    EXPECT_DOUBLE_EQ(TSettings::LastDBUpdateDateTime(), 46000.25);
    const QByteArray stored = OpenSettingsKey().ReadBinaryData("LastDBUpdateDateTime");
    ASSERT_EQ(stored.size(), 8);
    EXPECT_DOUBLE_EQ(qFromLittleEndian<double>(stored.constData()), 46000.25);

    TSettings::SetAutoPlayOnStartUpData("");
    EXPECT_TRUE(TSettings::IsRegistryParamExists("rtAutoPlayOnStartUpData"));
    EXPECT_EQ(TSettings::AutoPlayOnStartUpData(), "");
}

TEST_F(TLumetraRegistrySettingsTest, UnknownNamesFailBeforeTheRegistryIsTouched)
{
    TSettings::Initialize();
    EXPECT_THROW(TSettings::GetNumericParam("Nope"), EUnexistingParam);
    EXPECT_THROW(TSettings::GetStringParam("Volume"), EUnexistingParam);
    EXPECT_THROW(TSettings::GetDateTimeParam("Volume"), EUnexistingParam);
    try {
        TSettings::GetNumericParam("Nope");
    } catch (const EUnexistingParam& error) {
        EXPECT_STREQ(error.what(), "Unexisting numeric param!");
    }
    EXPECT_FALSE(TRegistry().KeyExists("SOFTWARE\\Kolvena"));
}

TEST_F(TLumetraRegistrySettingsTest, WrongStoredTypeMakesTheReadFail)
{
    TRegistry registry = OpenSettingsKey();
    registry.WriteString("Volume", "loud");
    registry.WriteInteger("MusicFolder", 3);
    registry.WriteBinaryData("LastDBUpdateDateTime", QByteArray(4, '\0'));
    EXPECT_THROW(TSettings::Volume(), ERegistryException);
    EXPECT_THROW(TSettings::MusicFolder(), ERegistryException);
    EXPECT_THROW(TSettings::LastDBUpdateDateTime(), ERegistryException);
}

TEST_F(TLumetraRegistrySettingsTest, SetValueIfDoesntExistsKeepsAnyExistingValue)
{
    TSettings::SetValueIfDoesntExists("FormHeight", 514);
    EXPECT_EQ(TSettings::FormHeight(), 514);
    TSettings::SetValueIfDoesntExists("FormHeight", 600);
    EXPECT_EQ(TSettings::FormHeight(), 514);
    OpenSettingsKey().WriteString("FormPositionX", "not a number");
    TSettings::SetValueIfDoesntExists("FormPositionX", 10);
    EXPECT_EQ(OpenSettingsKey().ReadString("FormPositionX"), "not a number");
}

} // namespace
