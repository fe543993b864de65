#include "stations/UnidTimestampsWindow.h"

#include "stations/UnidRecords.h"

#include <QListWidget>
#include <QTimer>

WindowUnidTimestamps::WindowUnidTimestamps()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("WindowUnidTimestamps"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Untitled"));
    resize(452, 400);
    setMinimumSize(64, 64);

    Listbox1 = new QListWidget(this);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    Listbox1->setSelectionMode(QAbstractItemView::SingleSelection);
    Listbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Listbox1->setGeometry(rect());

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &WindowUnidTimestamps::Timer1_Action);
    Timer1->start();
}

void WindowUnidTimestamps::init(std::shared_ptr<UnidClass> unid) { theUNID = std::move(unid); }

void WindowUnidTimestamps::Timer1_Action()
{
    if (!theUNID)
        return;
    setWindowTitle(Unids::timestampsTitle(*theUNID));
    Listbox1->clear();
    for (double t : theUNID->timestamp)
        Listbox1->addItem(Unids::timestampText(t));
}

void WindowUnidTimestamps::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Listbox1->setGeometry(rect());
}
