/*
 * Tests how TUserProxySettings splits stored "host:port" text, and how Read, Write and ProxyURL
 * work on the user's Internet Settings registry key inside a scoped user environment.
 */
#include "platform/http/TUserProxySettings.h"

#include <gtest/gtest.h>

#include "platform/registry/TRegistry.h"
#include "support/TScopedUserEnvironment.h"

namespace {

// The key holding the proxy values, opened directly to plant a value of the wrong type.
const QString InternetSettingsKey =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

TEST(TUserProxySettings, SplitsTheStoredProxyText)
{
    struct TCase
    {
        const char* Text;
        const char* Address;
        int Port;
    };
    // Only a colon after a non-empty host splits the text, so ":3128" stays whole as the address
    // with port 80. No colon gives port 80, and a port that is not a number or is empty gives 0.
    for (const TCase& c : {TCase{"proxy.lan:3128", "proxy.lan", 3128}, TCase{"proxy.lan", "proxy.lan", 80},
                           TCase{":3128", ":3128", 80}, TCase{"proxy.lan:abc", "proxy.lan", 0},
                           TCase{"proxy.lan:", "proxy.lan", 0}, TCase{"", "", 80}}) {
        SCOPED_TRACE(c.Text);
        TUserProxySettingsRecord settings;

        TUserProxySettings::ParseProxyServer(QString::fromUtf8(c.Text), settings);

        EXPECT_EQ(settings.Address, QString::fromUtf8(c.Address));
        EXPECT_EQ(settings.Port, c.Port);
    }
}

TEST(TUserProxySettings, UserWithoutSettingsHasNoProxy)
{
    TScopedUserEnvironment environment;
    // Read succeeds and replaces the stale values when no settings are stored.
    TUserProxySettingsRecord settings{"stale", 1, true};

    ASSERT_TRUE(TUserProxySettings::Read(settings));

    EXPECT_FALSE(settings.IsEnabled);
    EXPECT_TRUE(settings.Address.isEmpty());
    EXPECT_TRUE(TUserProxySettings::ProxyURL().isEmpty());
}

TEST(TUserProxySettings, WrittenSettingsAreReadBackAndUsed)
{
    TScopedUserEnvironment environment;
    ASSERT_TRUE(TUserProxySettings::Write({"proxy.lan", 3128, true}));
    TUserProxySettingsRecord settings;

    ASSERT_TRUE(TUserProxySettings::Read(settings));

    EXPECT_TRUE(settings.IsEnabled);
    EXPECT_EQ(settings.Address, "proxy.lan");
    EXPECT_EQ(settings.Port, 3128);
    EXPECT_EQ(TUserProxySettings::ProxyURL(), "http://proxy.lan:3128");
}

TEST(TUserProxySettings, DisabledProxyKeepsItsTextButIsNotUsed)
{
    TScopedUserEnvironment environment;
    ASSERT_TRUE(TUserProxySettings::Write({"proxy.lan", 3128, false}));
    TUserProxySettingsRecord settings;

    ASSERT_TRUE(TUserProxySettings::Read(settings));

    EXPECT_EQ(settings.Address, "proxy.lan");
    EXPECT_EQ(settings.Port, 3128);
    // A disabled proxy keeps its address and port when read, but ProxyURL gives nothing.
    EXPECT_TRUE(TUserProxySettings::ProxyURL().isEmpty());
}

TEST(TUserProxySettings, EnabledProxyWithoutAddressIsNotUsedAndReadsBackWithoutAddress)
{
    TScopedUserEnvironment environment;
    ASSERT_TRUE(TUserProxySettings::Write({"", 3128, true}));

    EXPECT_TRUE(TUserProxySettings::ProxyURL().isEmpty());
    // Written again as it was read, the settings stay the same (no ":3128" taken for an address).
    TUserProxySettingsRecord settings;
    ASSERT_TRUE(TUserProxySettings::Read(settings));
    EXPECT_EQ(settings.Address, "");
    // Writes back exactly what was read, so any change would show up as a different address or
    // port in `again`.
    ASSERT_TRUE(TUserProxySettings::Write(settings));
    TUserProxySettingsRecord again;
    ASSERT_TRUE(TUserProxySettings::Read(again));
    EXPECT_EQ(again.Address, "");
    EXPECT_EQ(again.Port, settings.Port);
}

TEST(TUserProxySettings, ValueOfAnotherTypeFailsTheRead)
{
    TScopedUserEnvironment environment;
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(InternetSettingsKey, true));
    // ProxyEnable is stored as a string instead of the type Read expects.
    registry.WriteString("ProxyEnable", "1");
    TUserProxySettingsRecord settings{"kept", 8080, true};

    EXPECT_FALSE(TUserProxySettings::Read(settings));

    // A failed Read leaves the record as it was.
    EXPECT_EQ(settings.Address, "kept");
    EXPECT_TRUE(TUserProxySettings::ProxyURL().isEmpty());
}

} // namespace
