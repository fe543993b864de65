// The short form of a moment that labels with little room show: the clock
// alone on the day it names, the date too on any other day (a run that ended
// before midnight, read the morning after).
#include "model/DateTimeText.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

TEST(DateTimeText, TheShortFormGivesTheDateOnlyWhenItIsNotToday)
{
    const QDateTime t(QDate(2026, 12, 15), QTime(20, 37, 47));
    EXPECT_EQ(DateTimeText::shortWhen(t, QDate(2026, 12, 15)), "20:37:47");
    const QString otherDay = DateTimeText::shortWhen(t, QDate(2026, 12, 16));
    EXPECT_EQ(otherDay, QLocale::system().toString(QDate(2026, 12, 15), QLocale::ShortFormat) + " 20:37:47");
    EXPECT_LT(otherDay.size(), DateTimeText::longDateAndTime(t).size());
}
