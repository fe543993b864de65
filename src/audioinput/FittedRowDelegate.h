// FittedRowDelegate: the rows of a list of one-line messages never run out of
// sight.  Rows are no wider than the list's viewport, so the list never
// scrolls sideways: a row wider than the list is drawn shortened by the style,
// with an ellipsis at its end, and its whole text becomes its tooltip, as
// FittedLabel does for a status label; a row that fits is drawn whole and has
// no tooltip of its own.  Plain text only.
//
// Made for one list view, which owns it (its parent) and draws through it.
// UI thread.
#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

class FittedRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FittedRowDelegate(QAbstractItemView *view);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    // The text the row shows in the rectangle of `option` (initialised for
    // the row): whole, or shortened to fit.
    QString shownText(const QStyleOptionViewItem &option) const;

    QAbstractItemView *m_view;
};
