/*
 * Converts between the day-count TDateTime and QDateTime by splitting a value into whole days from
 * the epoch and a time of day that runs forwards.
 */
#include "platform/dataset/TDateTime.h"

#include <cmath>

namespace {

constexpr double KMSecsPerDay = 86400000.0;

QDate Epoch()
{
    return QDate(1899, 12, 30);
}

} // namespace

QDateTime DateTimeToQDateTime(TDateTime value)
{
    // The range test is negated so that NaN, for which both comparisons are false, also gives an
    // invalid result.
    if (!(value >= KMinDateTime && value <= KMaxDateTime))
        return {};
    const double days = std::trunc(value);
    // Example: 2.5 gives 2 days and 43,200,000 ms, which is 1 January 1900 12:00.
    qint64 msecs = std::llround(std::fabs(value - days) * KMSecsPerDay);
    qint64 wholeDays = static_cast<qint64>(days);
    // Rounding can reach a full day, as for 0.9999999999, and the carry turns it into midnight of
    // the next day.
    if (msecs >= static_cast<qint64>(KMSecsPerDay)) {
        msecs -= static_cast<qint64>(KMSecsPerDay);
        ++wholeDays; // the time of day runs forwards on either side of the epoch
    }
    return QDateTime(Epoch().addDays(wholeDays), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}

TDateTime QDateTimeToDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return 0.0;
    const double days = static_cast<double>(Epoch().daysTo(value.date()));
    const double fraction = value.time().msecsSinceStartOfDay() / KMSecsPerDay;
    // Example: 28 December 1899 18:00 is day -2 with fraction 0.75, which gives -2.75.
    return days < 0 ? days - fraction : days + fraction;
}
