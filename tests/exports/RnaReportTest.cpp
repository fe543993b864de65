// The RNA/REU/RWW report: exact bytes from a scripted station table, the
// UTC date and time of the seconds column (this test runs far from UTC),
// field cuts, and the file export with its dialog and existing-file rules.
#include "ExportFixture.h"
#include "ScopedPrompts.h"
#include "TempAppFolders.h"

#include "exports/RnaReport.h"
#include "model/Prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The rule line of 98 hyphens appears above and below the heading.
const QByteArray kHyphens(98, '-');

// The station with lastUnix 0 reads as second 0 of 1904. The empty city and country still give ",
// ". The station with count 0 has no row.
QByteArray expectedReportByKHz()
{
    return kHyphens + "\n" + "YYYY-MM-DD UTC   kHz     ID        km    Location\n" + kHyphens + "\n"
           + "19040101   00:00 287.5   #1023      13344 \xc3\x85lesund Skarb\xc3\xb8vik Fyrstasjon Vest, Norge\n"
             "20231114   22:13 300.0   #005       0     , \n"
             "20231114   22:13 305.0   #007       1569  Sandy Hook, USA\n";
}

using PromptsScope = testsupport::ScopedPrompts<>;
using testsupport::readFile;

TEST(RnaReport, ExactBytesFromTheStationTable)
{
    ExportTable t;
    const SummaryRowCells cells(t.rowsSortedBy(SummarySort::KHz));
    EXPECT_EQ(RnaReport::text(cells).toUtf8(), expectedReportByKHz());
    // Index 1 is the heading line between the two rules.
    EXPECT_EQ(RnaReport::headingText().split(QLatin1Char('\n'))[1].size(), 49);

    // Another sort, the same lines in the new order.
    const SummaryRowCells byCount(t.rowsSortedBy(SummarySort::Count));
    // Sorted by count ascending (3, 12, 123456789), so the rows are #005, #007, #1023. There are 7
    // pieces: three heading lines, three rows and the empty piece after the last newline.
    const QStringList lines = RnaReport::text(byCount).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[3].contains(QStringLiteral("#005")));
    EXPECT_TRUE(lines[4].contains(QStringLiteral("#007")));
    EXPECT_TRUE(lines[5].contains(QStringLiteral("#1023")));
}

TEST(RnaReport, DatesAndTimesOfTheSecondsColumn)
{
    struct Case {
        int64_t seconds1904;
        const char *date, *time;
    };
    // Second 0 is 1904-01-01 00:00 UTC. 2082844800 is 24107 days (66 years with 17 leap days),
    // which reaches 1970-01-01. Day 59 is 29 February 1904, and 3034627200 is the start of 29
    // February 2000, so adding 86399 gives its last minute.
    const Case cases[] = {
        {3782844800, "20231114", "22:13"}, // Unix 1700000000
        {3782844839, "20231114", "22:13"}, // 22:13:59: seconds cut, not rounded
        {0, "19040101", "00:00"},
        {2082844800, "19700101", "00:00"},
        {2082844800 - 1, "19691231", "23:59"},
        {3034627200 + 86399, "20000229", "23:59"}, // leap day of a century leap year
        {6190387200, "21000301", "00:00"},         // 2100 has no 29 February
        {86400 * 59, "19040229", "00:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds1904);
        // Each expectation is a UTC date and time, so a conversion to the local zone would shift
        // the results.
        EXPECT_EQ(RnaReport::dateText(c.seconds1904), QString::fromLatin1(c.date));
        EXPECT_EQ(RnaReport::timeText(c.seconds1904), QString::fromLatin1(c.time));
    }
}

TEST(RnaReport, FieldsAreCutAndCommasRemoved)
{
    ScriptedCells cells;
    // Cells are placed at columns 1 (ID), 4 (kHz), 6 (city), 7 (country), 10 (km) and 14
    // (seconds); all the others stay empty.
    auto row = [](const char *id, const char *khz, const char *km, const char *city, const char *country,
                  const char *seconds) {
        std::vector<QString> r(15);
        r[1] = QString::fromUtf8(id);
        r[4] = QString::fromUtf8(khz);
        r[6] = QString::fromUtf8(city);
        r[7] = QString::fromUtf8(country);
        r[10] = QString::fromUtf8(km);
        r[14] = QString::fromUtf8(seconds);
        return r;
    };
    const QString longPlace = QString(60, QLatin1Char('c'));
    cells.rows.push_back(row("12345678901", "123456789.5", "12,345", longPlace.toUtf8().constData(), "Far", "0"));
    cells.rows.push_back(row("7", "305.0", "1,234", "", "", "3782844800"));
    cells.rows.push_back(row("7", "305.0", "1,234,567", "x", "y", "not a number"));
    // Fields are cut to fixed widths: kHz to 8 ("12345678"), "#" plus ID to 11 (the final 1
    // dropped), and km to 6 after its commas are removed ("12345 "). The 60-character location is
    // not cut.
    EXPECT_EQ(RnaReport::rowLine(cells, 0), QStringLiteral("19040101   00:00 12345678#1234567890")
                                                + QStringLiteral("12345 ") + longPlace + QStringLiteral(", Far\n"));
    // An empty city and country still give ", ".
    EXPECT_EQ(RnaReport::rowLine(cells, 1), QStringLiteral("20231114   22:13 305.0   #7         1234  , \n"));
    // "1,234,567" becomes 1234567 and is cut to 123456, which touches the location. An unparsable
    // seconds cell gives the 1904 start, the same as 0.
    EXPECT_EQ(RnaReport::rowLine(cells, 2), QStringLiteral("19040101   00:00 305.0   #7         123456x, y\n"));

    // An empty list: the three heading lines alone.
    EXPECT_EQ(RnaReport::text(ScriptedCells()).toUtf8(),
              kHyphens + "\nYYYY-MM-DD UTC   kHz     ID        km    Location\n" + kHyphens + "\n");
}

TEST(RnaReport, FileAndClipboardGetTheSameText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ExportTable t;
    const SummaryRowCells cells(t.rowsSortedBy(SummarySort::KHz));
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old file is longer than the report, so the exact comparison below shows that it was
        // truncated, not overwritten in part.
        old.write(QByteArray(9000, 'z'));
    }
    PromptsScope scope;
    // The queued answer is the path that the save dialog returns.
    scope.prompts.saveAnswers.push_back(path);
    EXPECT_TRUE(RnaReport::onFileExportToRnaReuRwwFile(cells, QStringLiteral("text (*.txt)"), scope.prompts));
    EXPECT_EQ(readFile(path), expectedReportByKHz());
    EXPECT_TRUE(scope.prompts.messages.isEmpty());

    QString clipboard;
    EXPECT_TRUE(RnaReport::onRnaReuRwwClipboardEdit(cells, [&](const QString &s) { clipboard = s; }));
    // The clipboard text and the file bytes are identical.
    EXPECT_EQ(clipboard.toUtf8(), readFile(path));

    // Cancelled: nothing happens.
    EXPECT_TRUE(RnaReport::onFileExportToRnaReuRwwFile(cells, QString(), scope.prompts));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("report.txt")});
    EXPECT_TRUE(scope.prompts.messages.isEmpty());
}

TEST(RnaReport, PathThatCannotBeReplacedIsLeftAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString taken = dir.filePath(QStringLiteral("taken.txt"));
    // mkpath makes taken.txt a directory with something inside, which cannot be replaced by a
    // file.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("taken.txt/inside")));
    PromptsScope scope;
    scope.prompts.saveAnswers.push_back(taken);
    EXPECT_TRUE(RnaReport::onFileExportToRnaReuRwwFile(ScriptedCells(), QString(), scope.prompts));
    // The export still returns true; the failure is reported as this one message, and the
    // directory is left intact.
    EXPECT_EQ(scope.prompts.messages, QStringList{QStringLiteral("File exists, delete it and try again")});
    EXPECT_TRUE(QFileInfo(taken + QStringLiteral("/inside")).isDir());
}

} // namespace
