/*
 * Runs the non-widget tests. Environment defaults come first, then gtest removes its own flags,
 * then the core application is created.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/TTestEnvironment.h"

int main(int argc, char** argv)
{
    PrepareTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
