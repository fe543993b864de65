// StationSummaryModel: the table model behind the station summary list.  It
// keeps a copy of the summary's rows and, at each refresh, tells the view only
// what changed: rows added or removed at the end and one dataChanged over the
// span of rows whose texts or marks differ, so that a refresh of 921 rows
// builds no widget and repaints only what moved.  Owned by the summary list
// view; UI thread.
#pragma once

#include "model/StationSummary.h"

#include <QAbstractTableModel>

#include <vector>

class StationSummaryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { CountRoseRole = Qt::UserRole + 1, StationIndexRole };

    explicit StationSummaryModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Takes the summary's rows and marks after a refresh.
    void update(const StationSummary &summary);

    // The headings are shown once the window's opening has set them up.
    void setHeadingsShown(bool shown);

private:
    bool m_headings = true;
    struct Row {
        SummaryRow row;
        bool countRose = false;
    };
    std::vector<Row> m_rows;
};
