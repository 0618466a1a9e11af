#include <gtest/gtest.h>

#include <QApplication>

#include "support/TTestEnvironment.h"

// The main of the tests that run real widgets (offscreen).
int main(int argc, char** argv)
{
    PrepareTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
