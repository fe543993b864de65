// SummaryDelegate: paints the cells of the station summary.  While the rows
// are sorted by kHz, each row's background is the band colour of its
// frequency (grey and white alternating by ascending frequency, black when
// the kHz text matches no listed frequency); the text is blue except on rows
// whose count rose at the latest refresh, which keep the list's own colour.
// Owned by the summary list view, reads the summary it shows; UI thread.
#pragma once

#include <QStyledItemDelegate>

class StationSummary;

class SummaryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SummaryDelegate(const StationSummary &summary, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const StationSummary &m_summary;
};
