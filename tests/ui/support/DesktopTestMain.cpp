// The main() of the end-to-end tests: one virtual display for the test program, whose screenshots are
// taken from it.

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "TDesktopSession.h"
#include "support/TTestEnvironment.h"

int main(int argc, char** argv)
{
    PrepareTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no display.
    const std::unique_ptr<QProcess> server = GTEST_FLAG_GET(list_tests) ? nullptr : StartVirtualDisplay();
    if (server) {
        qputenv("DISPLAY", VirtualDisplay().toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int result = 0;
    {
        QGuiApplication application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (server) {
        server->terminate();
        if (!server->waitForFinished(5000))
            server->kill();
    }
    return result;
}
