/*
 * Shows one unidentified station's logging times in its own top-level window. The window holds the
 * station's UnidClass, shared with the program's list. A one-second timer redraws the title and
 * the times from that object, so times merged later appear without any call from outside.
 */
#include "stations/UnidTimestampsWindow.h"

#include "stations/UnidRecords.h"
#include "ui/WindowFlags.h"

#include <QListWidget>
#include <QTimer>

UnidTimestampsWindow::UnidTimestampsWindow() : QWidget(nullptr, kWindowFrame)
{
    setObjectName(QStringLiteral("UnidTimestampsWindow"));
    // The window deletes itself on close, which also stops the timer it owns.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Untitled"));
    resize(452, 400);
    setMinimumSize(64, 64);

    timesList = new QListWidget(this);
    timesList->setObjectName(QStringLiteral("timesList"));
    timesList->setSelectionMode(QAbstractItemView::SingleSelection);
    timesList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The list fills the whole window; resizeEvent keeps it that way.
    timesList->setGeometry(rect());

    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(1000);
    connect(refreshTimer, &QTimer::timeout, this, &UnidTimestampsWindow::onRefreshTimer);
    refreshTimer->start();
}

void UnidTimestampsWindow::init(std::shared_ptr<UnidClass> unid) { shownUnid = std::move(unid); }

void UnidTimestampsWindow::onRefreshTimer()
{
    // Until init has given a station, ticks do nothing and the title stays "Untitled".
    if (!shownUnid)
        return;
    setWindowTitle(Unids::timestampsTitle(*shownUnid));
    timesList->clear();
    for (double t : shownUnid->timestamp)
        timesList->addItem(Unids::timestampText(t));
}

void UnidTimestampsWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    timesList->setGeometry(rect());
}
