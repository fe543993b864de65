/*
 * Presents the station summary as a flat Qt table model that holds its own copy of each row's
 * cells, station index and count-rose flag. The copy is exposed through the display, alignment and
 * two custom roles. update brings the copy into line with a StationSummary in three steps: it
 * removes surplus rows, then refreshes changed rows in the shared range, then appends new rows.
 * Each step sends the matching Qt notifications so that views keep their selection and scroll
 * position. Column headings stay blank until setHeadingsShown(true).
 */
#include "summary/StationSummaryModel.h"

#include <algorithm>

StationSummaryModel::StationSummaryModel(QObject *parent) : QAbstractTableModel(parent) {}

int StationSummaryModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int StationSummaryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : SummaryRow::kColumns;
}

QVariant StationSummaryModel::data(const QModelIndex &index, int role) const
{
    // Rows or columns past the held data return an empty variant, which the view takes as no data.
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= SummaryRow::kColumns)
        return QVariant();
    const Row &r = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return r.row.cells[std::size_t(index.column())];
    case Qt::TextAlignmentRole:
        // Columns 0 through 11 are right-aligned and all later columns are left-aligned;
        // headerData uses the same split.
        if (index.column() <= 11)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case CountRoseRole: return r.countRose;
    case StationIndexRole: return qlonglong(r.row.station);
    default: return QVariant();
    }
}

QVariant StationSummaryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= SummaryRow::kColumns)
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_headings ? QString::fromLatin1(kSummaryColumns[section].heading) : QString();
    if (role == Qt::TextAlignmentRole && section <= 11)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return QVariant();
}

void StationSummaryModel::setHeadingsShown(bool shown)
{
    // Skips the header notification when nothing changes.
    if (m_headings == shown)
        return;
    m_headings = shown;
    // Covers every column, because all the headings appear or disappear together.
    emit headerDataChanged(Qt::Horizontal, 0, SummaryRow::kColumns - 1);
}

void StationSummaryModel::update(const StationSummary &summary)
{
    const std::vector<SummaryRow> &rows = summary.rows();
    const int oldCount = int(m_rows.size());
    const int newCount = int(rows.size());

    // Removing the tail first leaves only the shared range of rows for the comparison loop.
    if (newCount < oldCount) {
        beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
        m_rows.resize(std::size_t(newCount));
        endRemoveRows();
    }

    int firstChanged = -1;
    int lastChanged = -1;
    const int common = std::min(oldCount, newCount);
    for (int i = 0; i < common; ++i) {
        Row &mine = m_rows[std::size_t(i)];
        const bool rose = summary.rowRose(i);
        // A row counts as changed when its rise flag, its station or any of its cells differs, so
        // a re-sort that moves stations between rows is also caught.
        if (mine.countRose != rose || mine.row.station != rows[std::size_t(i)].station
            || mine.row.cells != rows[std::size_t(i)].cells) {
            mine.row = rows[std::size_t(i)];
            mine.countRose = rose;
            if (firstChanged < 0)
                firstChanged = i;
            lastChanged = i;
        }
    }
    // A single notification spans the range from the first to the last changed row: with rows 2
    // and 7 changed, rows 2 through 7 are all reported, including the unchanged rows 3 to 6.
    if (firstChanged >= 0)
        emit dataChanged(index(firstChanged, 0), index(lastChanged, SummaryRow::kColumns - 1));

    // New rows are appended after the changed rows have been reported, at positions oldCount to
    // newCount-1.
    if (newCount > oldCount) {
        beginInsertRows(QModelIndex(), oldCount, newCount - 1);
        for (int i = oldCount; i < newCount; ++i)
            m_rows.push_back(Row{rows[std::size_t(i)], summary.rowRose(i)});
        endInsertRows();
    }
}
