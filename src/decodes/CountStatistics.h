// CountStatistics: the count statistics file "count_statistics.txt", one text
// line per station entry of every decodes file in a folder, so that listening
// periods can be compared (the correlation window reads it).
//
// Each line is  date TAB id TAB frequency TAB baud TAB count  and ends with
// "\n".  The date is the UTC calendar date of the earliest logging time of the
// whole decodes file (times at or after 2147483647 never lower it, so a file
// without times is dated 2038-01-19); every entry of a file carries it.
//
// Plain functions without widgets; the main window's "Count Decodes In
// Directory" handler calls countDecodesInDirectory().  UI thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class Prompts;
class QIODevice;

namespace CountStatistics {

// Name of the output file and of the folder of saved decodes files, both
// beside the application.
QString statisticsFileName(); // "count_statistics.txt"
QString savedFolderName();    // "saved"

// True when the name, upper-cased, ends with ".DEC".
bool isDecodeFileName(const QString &fileName);

// "YYYY-MM-DD" of a Unix time, UTC.
QString dateText(uint32_t unixSeconds);
// Frequency in kHz as plain decimal text, at most seven significant digits,
// without trailing zeros or point (305, 313.5, 287.3).
QString frequencyText(double kHz);

// The lines that one decodes file contributes (empty when none).
QByteArray linesForDecodes(const QByteArray &decodesFileBytes);

// Appends the lines of the item at `path` to `out` when it is a readable
// decodes file; does nothing otherwise.
void countDecodesForFile(const QString &path, QIODevice &out);

// Replaces `outputFile` with the lines of every decodes file directly inside
// `folder` (sub-folders are not entered; items by name).  Does nothing when
// either path is empty or `folder` is not a folder.  Returns true when the
// file was written; otherwise the old file is left as it was and `*why`
// holds the reason (nothing for the cases above that write nothing).
bool countDecodesForAllFilesInDirectory(const QString &folder, const QString &outputFile, QString *why = nullptr);

// The "Count Decodes In Directory" command: the folder "saved" beside the
// application into "count_statistics.txt" beside it; "not a directory"
// through the prompts when "saved" is not a folder, and the reason when the
// file could not be written.
void countDecodesInDirectory(Prompts &prompts);

} // namespace CountStatistics
