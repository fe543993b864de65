#include "charts/CorrelationWindow.h"

#include "ui/MainMenuBar.h"
#include "charts/CorrelationChart.h"
#include "decodes/CountStatistics.h"
#include "model/AppPaths.h"

#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>

namespace {

CorrelationWindow *g_correlation = nullptr;

// The chart's canvas: shows the window's picture at its own size from the
// top-left corner, or nothing before a chart was made.
class ChartCanvas : public QWidget {
public:
    ChartCanvas(const CorrelationWindow *owner, QWidget *parent) : QWidget(parent), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_owner->pic().isNull())
            return;
        QPainter p(this);
        p.drawImage(QPoint(0, 0), m_owner->pic());
    }

private:
    const CorrelationWindow *m_owner;
};

} // namespace

CorrelationWindow *CorrelationWindow::instance()
{
    if (!g_correlation)
        g_correlation = new CorrelationWindow;
    return g_correlation;
}

CorrelationWindow *CorrelationWindow::existing() { return g_correlation; }

CorrelationWindow *CorrelationWindow::showWindow()
{
    CorrelationWindow *w = instance();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

CorrelationWindow *CorrelationWindow::correlateFromDecodes()
{
    const QDir app(AppPaths::applicationFolder());
    CorrelationWindow *w = showWindow();
    w->CorrelateStationDecodes(app.filePath(CountStatistics::statisticsFileName()),
                               app.filePath(QStringLiteral("stations_to_correlate.txt")));
    return w;
}

CorrelationWindow::CorrelationWindow()
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                               | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("CorrelationWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
}

CorrelationWindow::~CorrelationWindow()
{
    if (g_correlation == this)
        g_correlation = nullptr;
}

void CorrelationWindow::Layout()
{
    MainMenuBar::instance().installOn(this);
    setWindowTitle(QStringLiteral("Untitled"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
}

void CorrelationWindow::CreateControls()
{
    // Both controls keep their place and size from the top-left corner
    // whatever the window's size.
    auto content = new QWidget(this);
    setCentralWidget(content);

    Canvas1 = new ChartCanvas(this, content);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(20, 14, 1099, 874);

    Listbox1 = new QTreeWidget(content);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    Listbox1->setGeometry(1141, 77, 1074, 550);
    Listbox1->setColumnCount(1);
    Listbox1->setRootIsDecorated(false);
    Listbox1->setHeaderHidden(false);
    Listbox1->header()->setSectionsClickable(false);
    Listbox1->header()->setSectionResizeMode(QHeaderView::Fixed);
    Listbox1->header()->setStretchLastSection(false);
    Listbox1->setSelectionMode(QAbstractItemView::SingleSelection);
    Listbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Listbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Listbox1->setSortingEnabled(false);

    resize(2270, 998 + (menuWidget() ? menuWidget()->sizeHint().height() : 0));
}

void CorrelationWindow::CorrelateStationDecodes(const QString &statisticsFile, const QString &stationsFile)
{
    const CorrelationTable::Outcome outcome = m_table.correlate(statisticsFile, stationsFile);
    if (outcome == CorrelationTable::Outcome::MissingReference
        || outcome == CorrelationTable::Outcome::StationsUnreadable)
        return;

    // This run's table replaces whatever an earlier run showed.
    Listbox1->clear();
    m_pic = QImage();
    const QStringList headings = m_table.headings();
    Listbox1->setColumnCount(headings.size());
    Listbox1->setHeaderLabels(headings);
    if (outcome == CorrelationTable::Outcome::StatisticsUnreadable) {
        Canvas1->update();
        return;
    }
    fillList();
    MakeCorrelationGraph();
    Canvas1->update();
}

void CorrelationWindow::fillList()
{
    QList<QTreeWidgetItem *> rows;
    rows.reserve(m_table.rowCount());
    for (int r = 0; r < m_table.rowCount(); ++r)
        rows.append(new QTreeWidgetItem(m_table.rowTexts(r)));
    Listbox1->addTopLevelItems(rows);
}

void CorrelationWindow::MakeCorrelationGraph()
{
    const QImage made = CorrelationChart::render(m_table, Canvas1->width(), Canvas1->height());
    if (!made.isNull())
        m_pic = made;
}
