/*
 * Paints each summary cell in two layers. Under the kHz sort, a band colour fills the cell first.
 * The base delegate then draws the text over it, recoloured when the model's count-rose flag is
 * off.
 */
#include "summary/SummaryDelegate.h"

#include "model/StationSummary.h"
#include "model/SummarySort.h"
#include "summary/StationSummaryModel.h"

#include <QPainter>

namespace {
QColor colour(SummarySort::Rgb c) { return QColor(c.r, c.g, c.b); }
} // namespace

SummaryDelegate::SummaryDelegate(const StationSummary &summary, QObject *parent)
    : QStyledItemDelegate(parent), m_summary(summary)
{}

void SummaryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_summary.columnToSortBy == SummarySort::KHz && index.row() < index.model()->rowCount()) {
        const QString khz = index.siblingAtColumn(int(SummarySort::KHz)).data().toString();
        const int64_t band = SummarySort::frequencyBand(khz, m_summary.freqsSort);
        painter->fillRect(option.rect, colour(SummarySort::bandColour(band)));
    }

    QStyleOptionViewItem opt(option);
    // option is const, so the text colour is changed on a copy.
    if (!index.data(StationSummaryModel::CountRoseRole).toBool())
        opt.palette.setColor(QPalette::Text, colour(SummarySort::unmarkedTextColour()));
    QStyledItemDelegate::paint(painter, opt, index);
}
