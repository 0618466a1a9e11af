#pragma once

#include <QDateTime>

// A date-time is a double counting days since 30 December 1899 00:00; the fraction is the time of
// day. Before that day the whole part counts backwards and the fraction still runs forwards
// (-1.25 is 29 December 1899 06:00). Values are local time.
using TDateTime = double;

// 1 January 0001 and 31 December 9999 23:59:59.999, the range of date-times that files may hold.
constexpr TDateTime KMinDateTime = -693593.99999999;
constexpr TDateTime KMaxDateTime = 2958465.99999999;

// An invalid QDateTime for a value outside KMinDateTime..KMaxDateTime (or not a number).
QDateTime DateTimeToQDateTime(TDateTime value);

// An invalid QDateTime gives 0.0. Milliseconds are kept.
TDateTime QDateTimeToDateTime(const QDateTime& value);
