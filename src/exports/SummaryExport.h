// SummaryExport: the station summary leaving the program as text, exactly as
// the list shows it: the tab-delimited summary file ("Save Tab Delimited...")
// and the fixed-width summary text on the clipboard ("Copy Formatted Text").
// Both copy the cell texts of columns 0 to 11 of every row, in the row order
// of the moment; nothing is computed from the station table.
//
// SummaryCells is what the exports read: the summary's rows (tests, or the
// summary itself) or the list's model (the window).  Files are written whole
// beside the target and renamed over it, so a failed export leaves a file
// already there as it was; dialogs and messages go through the Prompts given.
// Plain functions for the UI thread: the window's menu handlers call them,
// tests drive them over a table of their own.
#pragma once

#include "model/StationSummary.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class Prompts;
class QAbstractItemModel;

// The rows of the summary list, as texts.
class SummaryCells {
public:
    virtual ~SummaryCells() = default;
    virtual int64_t rowCount() const = 0;
    // Text of a cell; empty outside the table.
    virtual QString cell(int64_t row, int column) const = 0;
};

// Over the summary's rows.
class SummaryRowCells : public SummaryCells {
public:
    explicit SummaryRowCells(const std::vector<SummaryRow> &rows) : m_rows(rows) {}
    int64_t rowCount() const override { return int64_t(m_rows.size()); }
    QString cell(int64_t row, int column) const override;

private:
    const std::vector<SummaryRow> &m_rows;
};

// Over a list model: the display text of each cell, hidden columns included.
class ModelSummaryCells : public SummaryCells {
public:
    explicit ModelSummaryCells(const QAbstractItemModel &model) : m_model(model) {}
    int64_t rowCount() const override;
    QString cell(int64_t row, int column) const override;

private:
    const QAbstractItemModel &m_model;
};

namespace SummaryExport {

// Places a text on the clipboard (the window passes the system clipboard).
using ClipboardSink = std::function<void(const QString &)>;

// Line end of every written line, the last one included.
inline constexpr char16_t kLineEnd[] = u"\n";

// The exports' own headings of columns 0 to 11 and the widths of the
// formatted text (116 characters in all).
extern const char *const kHeadings[12];
extern const int kWidths[12];

// Heading line and one line per row, fields joined by one TAB.
QString tabDelimitedText(const SummaryCells &cells);
// Heading line and one line per row, each field through fixedWidth to its width.
QString formattedText(const SummaryCells &cells);

// Writes the text as UTF-8 to path, replacing a file there only once the new
// one is complete.  False with a reason when it could not be written.
bool writeTextFile(const QString &path, const QString &text, QString *error);

// "Save Tab Delimited...": the save dialog (name filter textFilter, proposed
// "Untitled.txt"), then the file; a failure is reported in a message box.
// Returns true (the menu command is handled), cancelled or not.
bool onFileSaveTabDelimited(const SummaryCells &cells, const QString &textFilter, Prompts &prompts);
// "Copy Formatted Text": the formatted text to the clipboard.  Returns true.
bool onEditCopyFormattedText(const SummaryCells &cells, const ClipboardSink &clipboard);

} // namespace SummaryExport
