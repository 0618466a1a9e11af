/*
 * Checks conversion between TDateTime day counts and local QDateTime. The whole part counts days
 * from 30 December 1899 and the fraction is the time of day. For negative values the time is still
 * measured forward from the date's midnight, so -1.25 is 29 December at 06:00.
 */
#include "platform/dataset/TDateTime.h"

#include <cmath>

#include <gtest/gtest.h>

TEST(TDateTime, ConvertsBothWaysOnEitherSideOfTheEpoch)
{
    struct TCase
    {
        TDateTime Value;
        QDateTime Local;
    };
    const TCase cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {2.75, QDateTime(QDate(1900, 1, 1), QTime(18, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {-700.5, QDateTime(QDate(1898, 1, 29), QTime(12, 0))},
        {45658.5 + 1.0 / 86400, QDateTime(QDate(2025, 1, 1), QTime(12, 0, 1))},
    };
    for (const TCase& item : cases) {
        EXPECT_EQ(DateTimeToQDateTime(item.Value), item.Local) << item.Value;
        EXPECT_NEAR(QDateTimeToDateTime(item.Local), item.Value, 1e-9) << item.Value;
    }
}

TEST(TDateTime, RoundsToTheMillisecondAndCarriesMidnight)
{
    // Values within half a millisecond of the next midnight round up to it and carry into the next
    // date. An invalid QDateTime converts to 0.
    EXPECT_EQ(DateTimeToQDateTime(0.9999999999), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
    EXPECT_EQ(DateTimeToQDateTime(-1.9999999999), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(QDateTimeToDateTime(QDateTime()), 0.0);
}

TEST(TDateTime, ValuesOutsideTheYears1To9999AreNoDate)
{
    EXPECT_EQ(DateTimeToQDateTime(KMinDateTime), QDateTime(QDate(1, 1, 1), QTime(23, 59, 59, 999)));
    EXPECT_EQ(DateTimeToQDateTime(KMaxDateTime), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
    // NaN, infinities, huge values and anything one day past either limit give an invalid
    // QDateTime rather than a clamped date.
    for (const double value : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, KMaxDateTime + 1, KMinDateTime - 1})
        EXPECT_FALSE(DateTimeToQDateTime(value).isValid()) << value;
}
