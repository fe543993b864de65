// The one way the program writes a moment for people to read: the long date
// of the user's locale, a blank and the clock as HH:mm:ss, both of the
// QDateTime given (no time-zone step is added here: pass a UTC clock for a
// signal time).  A short form, for a label with little room, says the clock
// alone on the day it names and adds the locale's short date on any other.
// Pure functions; any thread.
#pragma once

#include <QString>

class QDate;
class QDateTime;

namespace DateTimeText {
QString longDateAndTime(const QDateTime &t);
// "HH:mm:ss" when `t` falls on `today`, else the short date, a blank and the clock.
QString shortWhen(const QDateTime &t, const QDate &today);
// Seconds since 1904 (or since 1970) read as a UTC clock.
QString longDateAndTimeSince1904(double seconds);
QString longDateAndTimeSince1970(int64_t seconds);
} // namespace DateTimeText
