// RnaReport: the station summary as a fixed-width RNA/REU/RWW logging report,
// to a file ("Export to RNA/REU/RWW File...") or to the clipboard ("RNA/REU/RWW
// To Clipboard"); both get the same text.  Like the other exports it copies
// what the summary list shows (columns 1, 4, 6, 7, 10 and the hidden seconds
// column 14), row by row in the list's order.
//
// The last-heard date and time come from column 14, seconds since 1904 on the
// UTC clock, turned into calendar digits by integer arithmetic: the computer's
// time zone never enters.  Dialogs and messages go through the Prompts given.
// Plain functions for the UI thread.
#pragma once

#include "exports/SummaryExport.h"

#include <QString>

#include <cstdint>

namespace RnaReport {

// 98 hyphens, the heading line, 98 hyphens; each with its line end.
QString headingText();
// One row's line, line end included.
QString rowLine(const SummaryCells &cells, int64_t row);
// The whole report.
QString text(const SummaryCells &cells);

// "YYYYMMDD" and "HH:MM" of a count of seconds since 1904-01-01 00:00.
QString dateText(int64_t secondsSince1904);
QString timeText(int64_t secondsSince1904);

// The file export: save dialog titled "Save to RCA/REU/RWW file" (name filter
// textFilter, proposed "Untitled.txt"); a path that cannot be replaced by a
// file gives "File exists, delete it and try again".  Returns true.
bool onFileExportToRnaReuRwwFile(const SummaryCells &cells, const QString &textFilter, Prompts &prompts);
// The report to the clipboard.  Returns true.
bool onRnaReuRwwClipboardEdit(const SummaryCells &cells, const SummaryExport::ClipboardSink &clipboard);

} // namespace RnaReport
