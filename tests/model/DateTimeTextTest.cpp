// The short form of a moment that labels with little room show: the clock
// alone on the day it names, the date too on any other day (a run that ended
// before midnight, read the morning after).
#include "model/DateTimeText.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

const QDateTime kEnd(QDate(2026, 12, 15), QTime(20, 37, 47));

// The date as a reader of each locale the suite runs under sees it: the C
// locale's day, month name and year; de_DE's day.month.year.
QString dateAsRead(const QDate &day)
{
    const QString locale = QLocale::system().name();
    if (locale == QLatin1String("de_DE"))
        return day.toString(QStringLiteral("dd.MM.yy"));
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (locale == QLatin1String("C"))
        return QStringLiteral("%1 %2 %3").arg(day.day()).arg(QLatin1String(months[day.month() - 1])).arg(day.year());
    return {};
}

} // namespace

TEST(DateTimeText, TheShortFormGivesTheDateOnlyWhenItIsNotToday)
{
    struct Case {
        const char *what;
        QDateTime when;
        QDate today;
        bool dated;
    } const cases[] = {
        {"the same day", kEnd, QDate(2026, 12, 15), false},
        {"the morning after", kEnd, QDate(2026, 12, 16), true},
        {"the same day of another year", kEnd, QDate(2027, 12, 15), true},
        {"a clock that has gone back a day", kEnd, QDate(2026, 12, 14), true},
        {"a month earlier", QDateTime(QDate(2026, 11, 15), QTime(0, 0, 1)), QDate(2026, 12, 15), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = DateTimeText::shortWhen(c.when, c.today);
        const QString clock = c.when.time().toString(QStringLiteral("HH:mm:ss"));
        if (!c.dated) {
            EXPECT_EQ(shown.toStdString(), clock.toStdString());
            continue;
        }
        const QString date = dateAsRead(c.when.date());
        if (!date.isEmpty()) {
            EXPECT_EQ(shown.toStdString(), (date + QLatin1Char(' ') + clock).toStdString());
        } else {
            // A locale the suite does not run under: the day of the month
            // and the clock are there, and the form stays short.
            EXPECT_TRUE(shown.endsWith(QLatin1Char(' ') + clock)) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QString::number(c.when.date().day()))) << shown.toStdString();
        }
        EXPECT_LT(shown.size(), DateTimeText::longDateAndTime(c.when).size()) << shown.toStdString();
    }
}
