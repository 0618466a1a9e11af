/*
 * Tests TNamedMutex ownership as seen through Exists and Create: in one process, across processes
 * using the first-instance helper, under concurrent probing, after forking a child, and with names
 * that are not plain file names. Each test runs in a scoped user environment, so leftover state
 * from one test cannot reach the next.
 */
#include "platform/instance/TNamedMutex.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include <QProcess>

#include "TFirstInstanceProcess.h"
#include "support/TCaseName.h"
#include "support/TScopedUserEnvironment.h"

namespace {

const QString MutexName = "KolvenaH6ANI5388Z";

// Arrange returns the holder to keep alive during the check; nullptr means nothing holds the
// mutex.
struct TExistsCase
{
    const char* Name;
    std::function<std::unique_ptr<TNamedMutex>()> Arrange;
    bool Expected;
};

void PrintTo(const TExistsCase& state, std::ostream* out)
{
    *out << state.Name;
}

class TNamedMutexExists : public testing::TestWithParam<TExistsCase>
{
};

TEST_P(TNamedMutexExists, SeesOnlyAHeldLock)
{
    TScopedUserEnvironment environment;
    // The holder lives until the end of the test, so a mutex from Arrange is still held when
    // Exists runs.
    const auto holder = GetParam().Arrange();
    EXPECT_EQ(TNamedMutex::Exists(MutexName), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(States, TNamedMutexExists,
                         testing::Values(TExistsCase{"NoLockFile", []() { return nullptr; }, false},
                                         TExistsCase{"ReleasedByItsOwner",
                                                     []() {
                                                         // Destroyed when the lambda returns, so the lock was
                                                         // created and then released before Exists runs.
                                                         TNamedMutex mutex;
                                                         EXPECT_TRUE(mutex.Create(MutexName));
                                                         return nullptr;
                                                     },
                                                     false},
                                         TExistsCase{"HeldInThisProcess",
                                                     []() {
                                                         auto mutex = std::make_unique<TNamedMutex>();
                                                         EXPECT_TRUE(mutex->Create(MutexName));
                                                         return mutex;
                                                     },
                                                     true}),
                         TCaseName());

TEST(TNamedMutex, OnlyOneOwnerAtATime)
{
    TScopedUserEnvironment environment;
    TNamedMutex first;
    TNamedMutex second;
    ASSERT_TRUE(first.Create(MutexName));
    EXPECT_FALSE(second.Create(MutexName));
    // A failed Create leaves the object not holding anything and with no name, and it can then
    // create a different name.
    EXPECT_FALSE(second.IsHeld());
    EXPECT_TRUE(second.Name().isEmpty());
    EXPECT_TRUE(second.Create("OtherName"));
    EXPECT_EQ(first.Name(), MutexName);
}

TEST(TNamedMutex, AnotherProcessHoldsItUntilItDies)
{
    TScopedUserEnvironment environment;
    TFirstInstanceProcess firstInstance(MutexName);
    ASSERT_TRUE(firstInstance.Start());

    EXPECT_TRUE(TNamedMutex::Exists(MutexName));
    TNamedMutex mutex;
    EXPECT_FALSE(mutex.Create(MutexName));

    // A killed holder releases the mutex without any cleanup, so Exists turns false and Create
    // succeeds.
    firstInstance.Kill();
    EXPECT_FALSE(TNamedMutex::Exists(MutexName));
    EXPECT_TRUE(mutex.Create(MutexName));
}

TEST(TNamedMutex, ASecondProcessCannotTakeIt)
{
    TScopedUserEnvironment environment;
    TNamedMutex mutex;
    ASSERT_TRUE(mutex.Create(MutexName));
    TFirstInstanceProcess secondStart(MutexName);
    // The helper prints "busy" and exits with 2, so Start fails without ever seeing "ready".
    EXPECT_FALSE(secondStart.Start());
    EXPECT_TRUE(secondStart.WaitForLine("busy"));
}

TEST(TNamedMutex, ProbingNeverMakesCreateFail)
{
    TScopedUserEnvironment environment;
    std::atomic<bool> stop{false};
    // Calls Exists in a loop while the main thread creates and destroys the mutex 2000 times; a
    // probe must never be taken as an owner.
    std::thread prober([&stop] {
        while (!stop)
            TNamedMutex::Exists(MutexName);
    });
    int failures = 0;
    for (int round = 0; round < 2000; ++round) {
        TNamedMutex mutex;
        failures += mutex.Create(MutexName) ? 0 : 1;
    }
    stop = true;
    prober.join();
    EXPECT_EQ(failures, 0);
}

TEST(TNamedMutex, ChildProcessesDoNotKeepIt)
{
    TScopedUserEnvironment environment;
    auto mutex = std::make_unique<TNamedMutex>();
    ASSERT_TRUE(mutex->Create(MutexName));
    QProcess child;
    // The child is started while the mutex is held, and releasing it in this process must free it
    // even while the child still runs.
    child.start("sleep", {"5"});
    ASSERT_TRUE(child.waitForStarted());

    mutex.reset();
    EXPECT_FALSE(TNamedMutex::Exists(MutexName));
    child.kill();
    child.waitForFinished();
}

TEST(TNamedMutex, RejectsNamesThatAreNotPlainFileNames)
{
    TScopedUserEnvironment environment;
    // Empty names, dot names and names with a slash are refused by both Create and Exists.
    for (const QString name : {"", ".", "..", "../KolvenaH6ANI5388Z", "a/b"}) {
        TNamedMutex mutex;
        EXPECT_FALSE(mutex.Create(name)) << name.toStdString();
        EXPECT_FALSE(TNamedMutex::Exists(name)) << name.toStdString();
    }
}

} // namespace
