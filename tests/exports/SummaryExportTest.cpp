// The tab-delimited file and the formatted summary text: exact bytes from a
// scripted station table, the list's order, empty lists, the save dialog,
// replacing a file and a failed write.
#include "ExportFixture.h"
#include "ScopedPrompts.h"
#include "TempAppFolders.h"

#include "model/Prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QList>

#include <gtest/gtest.h>

namespace {

// The dates and times below only prove something far from UTC: the zone the
// tests are registered with must be the one they run in.
TEST(ExportsEnvironment, RunsHeadlessUnderTheRegisteredZone)
{
    // The test registration must set both variables. Auckland is far from UTC, so a date or time
    // taken in local time would differ from the expected texts.
    EXPECT_EQ(qEnvironmentVariable("TZ").toStdString(), "Pacific/Auckland");
    EXPECT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM").toStdString(), "offscreen");
}

using SummarySort::City;
using SummarySort::Count;
using SummarySort::KHz;

// IDs and refs are zero-padded to three digits (7 becomes 007, while 1023 stays as it is), kHz has
// one decimal, and km carries thousands commas (13344 becomes 13,344). The station at the
// listener's own position shows km 0 and Deg 270.
const char kTabByKHz[] = "Count\tID\tref1\tref2\tkHz\tBaud\tCity\tCountry\tLat\tLon\tkm\tDeg\n"
                         "123456789\t1023\t000\t001\t287.5\t100\t\xc3\x85lesund Skarb\xc3\xb8vik Fyrstasjon "
                         "Vest\tNorge\t0\t-120\t13,344\t270\n"
                         "3\t005\t005\t006\t300.0\t100\t\t\t0\t0\t0\t270\n"
                         "12\t007\t014\t015\t305.0\t200\tSandy Hook\tUSA\t10\t10\t1,569\t45\n";

// The widths are 9, 5, 5, 5, 6, 5, 31, 21, 9, 9, 7 and 4, which add up to the 116 characters of
// every line.
const char kHeadingLine[] = "Count    "
                            "ID   "
                            "ref1 "
                            "ref2 "
                            "kHz   "
                            "Baud "
                            "City                           "
                            "Country              "
                            "Lat      "
                            "Lon      "
                            "km     "
                            "Deg "
                            "\n";
// The 9-digit count fills its field with no gap. The 33-character city is cut to 31, ending in
// "Ve", so the country follows it directly.
const char kRowNorge[] = "123456789"
                         "1023 "
                         "000  "
                         "001  "
                         "287.5 "
                         "100  "
                         "\xc3\x85lesund Skarb\xc3\xb8vik Fyrstasjon Ve"
                         "Norge                "
                         "0        "
                         "-120     "
                         "13,344 "
                         "270 "
                         "\n";
// An empty city and country become 31 and 21 spaces, which keeps the later columns in place.
const char kRowEmptyPlace[] = "3        "
                              "005  "
                              "005  "
                              "006  "
                              "300.0 "
                              "100  "
                              "                               "
                              "                     "
                              "0        "
                              "0        "
                              "0      "
                              "270 "
                              "\n";
// Cells shorter than their width are padded with spaces on the right.
const char kRowSandyHook[] = "12       "
                             "007  "
                             "014  "
                             "015  "
                             "305.0 "
                             "200  "
                             "Sandy Hook                     "
                             "USA                  "
                             "10       "
                             "10       "
                             "1,569  "
                             "45  "
                             "\n";

// Expected texts are written as UTF-8 bytes, so Å and ø are decoded before comparing with QString
// results.
QString utf8(const char *s) { return QString::fromUtf8(s); }

using PromptsScope = testsupport::ScopedPrompts<>;
using testsupport::readFile;

TEST(SummaryExport, ExactBytesFromTheStationTable)
{
    ExportTable t;
    const SummaryRowCells cells(t.rowsSortedBy(KHz));
    // Four stations are loaded but only three rows appear; the missing one has count 0, below the
    // minimum of 1 passed in rowsSortedBy.
    ASSERT_EQ(cells.rowCount(), 3); // the station below the minimum count has no row
    EXPECT_EQ(SummaryExport::tabDelimitedText(cells).toUtf8(), QByteArray(kTabByKHz));
    EXPECT_EQ(SummaryExport::formattedText(cells),
              utf8(kHeadingLine) + utf8(kRowNorge) + utf8(kRowEmptyPlace) + utf8(kRowSandyHook));

    // Every formatted line is 116 characters, whatever its texts; every tab
    // line has 11 TABs.
    for (const QString &line : SummaryExport::formattedText(cells).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_EQ(line.toUcs4().size(), 116) << line.toStdString();
    // Splitting with SkipEmptyParts drops the empty piece after the final newline, so only real
    // lines are checked, the heading included.
    for (const QString &line : SummaryExport::tabDelimitedText(cells).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_EQ(line.count(QLatin1Char('\t')), 11) << line.toStdString();
}

TEST(SummaryExport, FollowsTheListOrder)
{
    ExportTable t;
    {
        // Descending by count puts 123456789 first, then 12, then 3.
        const SummaryRowCells cells(t.rowsSortedBy(Count, SummarySort::kDescending));
        EXPECT_EQ(SummaryExport::formattedText(cells),
                  utf8(kHeadingLine) + utf8(kRowNorge) + utf8(kRowSandyHook) + utf8(kRowEmptyPlace));
    }
    // Sorted by city, the empty city comes first, then Sandy Hook, then the city starting with Å;
    // the counts at the start of each line confirm this order.
    const SummaryRowCells cells(t.rowsSortedBy(City));
    const QStringList lines = SummaryExport::tabDelimitedText(cells).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5); // heading, three rows, nothing after the last line end
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("3\t")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("12\t")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("123456789\t")));
    EXPECT_TRUE(lines[4].isEmpty());
}

TEST(SummaryExport, EmptyListAndCellsWrittenAsTheyAre)
{
    // A table with no rows gives the heading line alone in both texts.
    ScriptedCells cells;
    EXPECT_EQ(SummaryExport::tabDelimitedText(cells).toUtf8(),
              QByteArray("Count\tID\tref1\tref2\tkHz\tBaud\tCity\tCountry\tLat\tLon\tkm\tDeg\n"));
    EXPECT_EQ(SummaryExport::formattedText(cells), utf8(kHeadingLine));

    // No quoting, no trimming; empty first and last fields; a 40-character
    // city cut to 31 touches the country, and a 10-digit count touches the ID.
    const QString city40 = QStringLiteral("Abcdefghij Klmnopqrst Uvwxyzabcd Efghijk");
    // The first row has all 12 cells; each {} is an empty QString.
    cells.rows.push_back({QString(),
                          QStringLiteral("\"7\""),
                          QStringLiteral(" 014 "),
                          {},
                          {},
                          {},
                          city40,
                          QStringLiteral("X"),
                          {},
                          {},
                          {},
                          QString()});
    // This row has only two cells; cell() returns an empty QString for the columns beyond them.
    cells.rows.push_back({QStringLiteral("1234567890"), QStringLiteral("007")});
    // Section 1 is the first data row, after the heading.
    EXPECT_EQ(SummaryExport::tabDelimitedText(cells).section(QLatin1Char('\n'), 1, 1),
              QStringLiteral("\t\"7\"\t 014 \t\t\t\t") + city40 + QStringLiteral("\tX\t\t\t\t"));
    const QStringList lines = SummaryExport::formattedText(cells).split(QLatin1Char('\n'));
    // Offset 35 is the sum of the widths before City. The 32 characters read there are the city
    // cut to 31 plus the country's first letter, with no space between.
    EXPECT_EQ(lines[1].mid(9 + 5 + 5 + 5 + 6 + 5, 32), city40.left(31) + QLatin1Char('X'));
    // The 10-digit count is cut to its 9-character width, so its last digit is lost and the ID
    // follows directly.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("123456789007  ")));
    // Even a row with mostly empty cells is padded to the full 116 characters.
    EXPECT_EQ(lines[2].size(), 116);
}

TEST(SummaryExport, SaveTabDelimitedAndCopyFormattedText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("summary.txt"));
    ExportTable t;
    const SummaryRowCells cells(t.rowsSortedBy(KHz));

    // An existing file is replaced whole.
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The 5000-byte old file is longer than the new text, so the exact comparison below proves
        // that the whole file was replaced.
        old.write(QByteArray(5000, 'z'));
    }
    PromptsScope scope;
    scope.prompts.saveAnswers.push_back(path);
    EXPECT_TRUE(SummaryExport::onFileSaveTabDelimited(cells, QStringLiteral("text (*.txt)"), scope.prompts));
    EXPECT_EQ(readFile(path), QByteArray(kTabByKHz));
    EXPECT_TRUE(scope.prompts.messages.isEmpty());

    // Cancelled: nothing created, changed or shown.
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    // No answer is left in the queue, so this dialog is cancelled and the existing file keeps the
    // text just written.
    EXPECT_TRUE(SummaryExport::onFileSaveTabDelimited(cells, QStringLiteral("text (*.txt)"), scope.prompts));
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(readFile(path), QByteArray(kTabByKHz));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("summary.txt")});

    // The clipboard gets the formatted text and nothing is written.
    QString clipboard;
    // The clipboard gets the fixed-width text, not the tab-delimited one.
    EXPECT_TRUE(SummaryExport::onEditCopyFormattedText(cells, [&](const QString &s) { clipboard = s; }));
    EXPECT_EQ(clipboard, SummaryExport::formattedText(cells));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("summary.txt")});
}

TEST(SummaryExport, FailedWriteIsReportedAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScriptedCells cells;
    PromptsScope scope;
    // A folder that does not exist: nothing can be created there.
    const QString path = dir.filePath(QStringLiteral("no/such/folder/summary.txt"));
    scope.prompts.saveAnswers.push_back(path);
    // The function returns true even when the save fails; the failure shows up only as a message.
    EXPECT_TRUE(SummaryExport::onFileSaveTabDelimited(cells, QString(), scope.prompts));
    ASSERT_EQ(scope.prompts.messages.size(), 1);
    EXPECT_TRUE(scope.prompts.messages[0].startsWith(QStringLiteral("Could not save \"")));
    EXPECT_FALSE(QFile::exists(path));

    // A folder in the file's place is left alone.
    const QString taken = dir.filePath(QStringLiteral("taken.txt"));
    // A directory with the file's name stands where the file would go.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.txt")));
    scope.prompts.saveAnswers.push_back(taken);
    EXPECT_TRUE(SummaryExport::onFileSaveTabDelimited(cells, QString(), scope.prompts));
    // The second failure adds a second message, and the directory stays in place.
    EXPECT_EQ(scope.prompts.messages.size(), 2);
    EXPECT_TRUE(QFileInfo(taken).isDir());
}

} // namespace
