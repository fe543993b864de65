#include "audioinput/FittedRowDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace {
QStyle *styleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}
} // namespace

FittedRowDelegate::FittedRowDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

QString FittedRowDelegate::shownText(const QStyleOptionViewItem &option) const
{
    // What the style draws (it shortens a row's text to the room it gives it,
    // at the view's elide mode, the right end): that room is the text
    // rectangle less the margin the style keeps on either side.
    const QStyle *style = styleOf(option);
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const int room = std::max(0, textRect.width() - 2 * margin);
    if (option.fontMetrics.horizontalAdvance(option.text) <= room)
        return option.text;
    return option.fontMetrics.elidedText(option.text, Qt::ElideRight, room);
}

QSize FittedRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The list makes every row as wide as its viewport when the row is not
    // wider: the text is shortened to that width, not scrolled to.
    size.setWidth(std::min(size.width(), std::max(1, m_view->viewport()->width())));
    return size;
}

bool FittedRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        if (shownText(row) != row.text) {
            QToolTip::showText(event->globalPos(), row.text, view, option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
