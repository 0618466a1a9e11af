#include <gtest/gtest.h>

#include <QApplication>

#include "support/TTestEnvironment.h"

// The skin's tests run real widgets (offscreen), so they need a QApplication.
int main(int argc, char** argv)
{
    PrepareTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
