/*
 * Builds the two summary texts and hands them to a file or the clipboard. The shared lines()
 * writes a heading line from kHeadings, then one line per row over columns 0 to 11, and a
 * per-field function decides how each field is joined or sized. The file export runs the save
 * dialog, then writeTextFile. The clipboard export passes the text to the sink. Both SummaryCells
 * adapters answer a cell outside their table with empty text, so a short row or a missing column
 * still gives a full line.
 */
#include "exports/SummaryExport.h"

#include "model/FixedWidth.h"
#include "model/Prompts.h"
#include "model/SafeFileWrite.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>

QString SummaryRowCells::cell(int64_t row, int column) const
{
    // Negative or too-large indexes give empty text instead of reaching past the vector.
    if (row < 0 || row >= rowCount() || column < 0 || column >= SummaryRow::kColumns)
        return QString();
    return m_rows[std::size_t(row)].cells[std::size_t(column)];
}

int64_t ModelSummaryCells::rowCount() const { return m_model.rowCount(); }

QString ModelSummaryCells::cell(int64_t row, int column) const
{
    // The column is checked against the model's own count, so a model with fewer than 12 columns
    // yields empty fields instead of an invalid index.
    if (row < 0 || row >= m_model.rowCount() || column < 0 || column >= m_model.columnCount())
        return QString();
    return m_model.data(m_model.index(int(row), column), Qt::DisplayRole).toString();
}

namespace SummaryExport {

const char *const kHeadings[12] = {"Count", "ID",      "ref1", "ref2", "kHz", "Baud",
                                   "City",  "Country", "Lat",  "Lon",  "km",  "Deg"};
const int kWidths[12] = {9, 5, 5, 5, 6, 5, 31, 21, 9, 9, 7, 4};

namespace {
constexpr int kExportedColumns = 12;
const QString kUntitled = QStringLiteral("Untitled.txt");

// field(column, text) returns the piece to append. Headings pass through the same function as
// cells, so they are tabbed or padded exactly like the data below them.
template<typename Field>
QString lines(const SummaryCells &cells, Field field)
{
    QString text;
    for (int c = 0; c < kExportedColumns; ++c)
        text += field(c, QString::fromLatin1(kHeadings[c]));
    text += kLineEnd;
    const int64_t rows = cells.rowCount();
    for (int64_t r = 0; r < rows; ++r) {
        for (int c = 0; c < kExportedColumns; ++c)
            text += field(c, cells.cell(r, c));
        text += kLineEnd;
    }
    return text;
}
} // namespace

QString tabDelimitedText(const SummaryCells &cells)
{
    // A TAB goes before every field but the first, so a line has 11 TABs and none at its end, e.g.
    // "Count\tID\tref1...".
    return lines(cells, [](int column, const QString &text) { return column == 0 ? text : QLatin1Char('\t') + text; });
}

QString formattedText(const SummaryCells &cells)
{
    // Each field comes out exactly kWidths[c] characters long, so every line is 116 characters
    // plus its line end. A 40-character city is cut to 31.
    return lines(cells, [](int column, const QString &text) { return fixedWidth(text, kWidths[column]); });
}

bool writeTextFile(const QString &path, const QString &text, QString *error)
{
    return SafeFileWrite::replace(path, text.toUtf8(), error);
}

bool onFileSaveTabDelimited(const SummaryCells &cells, const QString &textFilter, Prompts &prompts)
{
    const QString file = prompts.saveFile(QString(), kUntitled, textFilter);
    // An empty path means the dialog was cancelled: nothing is written, and the command still
    // counts as handled.
    if (file.isEmpty())
        return true;
    QString error;
    if (!writeTextFile(file, tabDelimitedText(cells), &error))
        prompts.message(QStringLiteral("Could not save \"%1\": %2. A file already there was left as it was.")
                            .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()), error));
    return true;
}

bool onEditCopyFormattedText(const SummaryCells &cells, const ClipboardSink &clipboard)
{
    // With no sink set, the text is not even built.
    if (clipboard)
        clipboard(formattedText(cells));
    return true;
}

} // namespace SummaryExport
