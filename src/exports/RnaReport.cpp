/*
 * Builds the plain-text report of the summary table: a heading of hyphen rows around column
 * titles, then one line per row. Each line gives the date and UTC time of the seconds in column
 * 14, counted from 1904-01-01, then the kHz, ID, km and location cells. text() assembles the
 * report, which either goes to a file chosen through Prompts or is handed to a clipboard sink.
 */
#include "exports/RnaReport.h"

#include "model/FixedWidth.h"
#include "model/Prompts.h"
#include "model/TextNumber.h"

#include <QDir>
#include <QFileInfo>

namespace RnaReport {

namespace {
constexpr int64_t kSecondsPerDay = 86400;
// Days from 1904-01-01 to 1970-01-01.
constexpr int64_t kDays1904To1970 = 24107;
const QString kHyphens(98, QLatin1Char('-'));

struct Civil {
    int64_t year;
    int month;
    int day;
    int hour;
    int minute;
};

// Rounds toward minus infinity where / truncates toward zero: floorDiv(-1, 86400) is -1, so one
// second before 1904-01-01 falls on the previous day at 23:59.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Proleptic Gregorian calendar from a count of days since 1970-01-01.
Civil civil(int64_t secondsSince1904)
{
    const int64_t days1904 = floorDiv(secondsSince1904, kSecondsPerDay);
    const int64_t secondOfDay = secondsSince1904 - days1904 * kSecondsPerDay;
    // Shift to an era starting on 0000-03-01 so that leap days fall last.
    const int64_t z = days1904 - kDays1904To1970 + 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;                                      // [0, 146096]
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365; // [0, 399]
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);               // [0, 365]
    const int64_t mp = (5 * doy + 2) / 153;                                    // [0, 11]
    Civil c;
    c.day = int(doy - (153 * mp + 2) / 5 + 1);
    c.month = int(mp < 10 ? mp + 3 : mp - 9);
    // With mp counted from March, January and February belong to the next year. For 0 seconds: z
    // 695361, era 4, doe 110973, yoe 303, doy 306, mp 10, giving day 1, month 1 and year 303 +
    // 1600 + 1 = 1904.
    c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
    c.hour = int(secondOfDay / 3600);
    c.minute = int(secondOfDay / 60 % 60);
    return c;
}

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString yearDigits(int64_t year)
{
    // A year before 0 keeps its sign ahead of four zero-padded digits, so -5 prints as -0005.
    if (year < 0)
        return QLatin1Char('-') + QStringLiteral("%1").arg(-year, 4, 10, QLatin1Char('0'));
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

QString withoutCommas(QString text) { return text.remove(QLatin1Char(',')); }

// The seconds of column 14, kept within a range whose dates stay computable.
int64_t lastHeardSeconds(const SummaryCells &cells, int64_t row)
{
    // Clamping to plus or minus 2^50 seconds keeps days1904 * 86400 and the era arithmetic inside
    // int64_t; a larger cell value prints the date of 2^50 seconds.
    constexpr int64_t kLimit = int64_t(1) << 50;
    const int64_t v = TextNumber::leadingInteger(cells.cell(row, 14));
    return v > kLimit ? kLimit : (v < -kLimit ? -kLimit : v);
}
} // namespace

QString dateText(int64_t secondsSince1904)
{
    const Civil c = civil(secondsSince1904);
    return yearDigits(c.year) + twoDigits(c.month) + twoDigits(c.day);
}

QString timeText(int64_t secondsSince1904)
{
    const Civil c = civil(secondsSince1904);
    return twoDigits(c.hour) + QLatin1Char(':') + twoDigits(c.minute);
}

QString headingText()
{
    const QString end = QString::fromUtf16(SummaryExport::kLineEnd);
    // Both hyphen rows are 98 characters, and the titles take the same fixedWidth widths that
    // rowLine() gives its fields.
    return kHyphens + end + fixedWidth(QStringLiteral("YYYY-MM-DD"), 11) + fixedWidth(QStringLiteral("UTC"), 6)
           + fixedWidth(QStringLiteral("kHz"), 8) + fixedWidth(QStringLiteral("ID"), 10)
           + fixedWidth(QStringLiteral("km"), 6) + QStringLiteral("Location") + end + kHyphens + end;
}

QString rowLine(const SummaryCells &cells, int64_t row)
{
    const int64_t t = lastHeardSeconds(cells, row);
    // The ID gets a leading '#', and the km cell loses its commas, so 1,234 becomes 1234; the
    // location joins cells 6 and 7 with a comma and a space.
    return fixedWidth(dateText(t), 11) + fixedWidth(timeText(t), 6) + fixedWidth(cells.cell(row, 4), 8)
           + QLatin1Char('#') + fixedWidth(cells.cell(row, 1), 10) + fixedWidth(withoutCommas(cells.cell(row, 10)), 6)
           + cells.cell(row, 6) + QStringLiteral(", ") + cells.cell(row, 7)
           + QString::fromUtf16(SummaryExport::kLineEnd);
}

QString text(const SummaryCells &cells)
{
    QString out = headingText();
    const int64_t rows = cells.rowCount();
    for (int64_t r = 0; r < rows; ++r)
        out += rowLine(cells, r);
    return out;
}

bool onFileExportToRnaReuRwwFile(const SummaryCells &cells, const QString &textFilter, Prompts &prompts)
{
    const QString title = QStringLiteral("Save to RCA/REU/RWW file");
    const QString file = prompts.saveFile(title, QStringLiteral("Untitled.txt"), textFilter);
    // An empty name from the dialog writes nothing; the command still counts as handled.
    if (file.isEmpty())
        return true;
    // A file there is replaced as a whole once the new one is complete; a
    // folder or anything else that a file cannot replace stays, untouched.
    const QFileInfo there(file);
    // A dangling symbolic link does not exist but is refused too, since isFile() is false for it;
    // a link to a regular file passes.
    if ((there.exists() || there.isSymLink()) && !there.isFile()) {
        prompts.message(QStringLiteral("File exists, delete it and try again"));
        return true;
    }
    QString error;
    if (!SummaryExport::writeTextFile(file, text(cells), &error))
        prompts.message(QStringLiteral("Could not save \"%1\": %2. A file already there was left as it was.")
                            .arg(QDir::toNativeSeparators(there.absoluteFilePath()), error));
    return true;
}

bool onRnaReuRwwClipboardEdit(const SummaryCells &cells, const SummaryExport::ClipboardSink &clipboard)
{
    // With an empty sink the report is not even built.
    if (clipboard)
        clipboard(text(cells));
    return true;
}

} // namespace RnaReport
