#include "desktop/TTrackNotifier.h"

#include <gtest/gtest.h>

#include "TDesktopBusFixture.h"
#include "core/TLumetraRegistrySettingsUnit.h"

namespace {

using TTrackNotifierTest = TDesktopBusFixture;

// With the setting on, every new title shows a notification that replaces the one before it.
TEST_F(TTrackNotifierTest, NotifiesEachTitleReplacingThePreviousNotification)
{
    TLumetraRegistrySettings::SetShowTrackNotifications(true);
    StartCli({QStringLiteral("--url"),
              StreamURL(QStringLiteral("tone.mp3"),
                        QStringLiteral("title=0:A%20-%20One&title=32000:B%20-%20Two&"
                                       "title=64000:C%20-%20Three&name=Cli%20%26%20FM"))});
    ASSERT_TRUE(WaitUntil([&] { return FNotifications.Calls.size() >= 3; }, std::chrono::seconds(30)))
        << FNotifications.Calls.size();
    const std::vector<TNotifyCall>& calls = FNotifications.Calls;
    const QString summaries[] = {QStringLiteral("A - One"), QStringLiteral("B - Two"),
                                 QStringLiteral("C - Three")};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].AppName, QStringLiteral("Kolvena"));
        EXPECT_EQ(calls[i].Icon, QStringLiteral("kolvena"));
        EXPECT_EQ(calls[i].Summary, summaries[i]);
        // The body may carry markup, so the station's name is escaped.
        EXPECT_EQ(calls[i].Body, QStringLiteral("Cli &amp; FM"));
        EXPECT_EQ(calls[i].ReplacesId, i == 0 ? 0u : 40u + static_cast<uint>(i));
    }
}

} // namespace
