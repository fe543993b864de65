/*
 * Shows a chart and a table that correlate station counts, read from two files in the application
 * folder, in one shared window that is deleted when it closes. The static entry points go through
 * s_correlation, so at most one instance exists. A run asks m_table to correlate the files, then
 * rebuilds countsTable from its headings and rows and renders m_pic at the canvas's size.
 * ChartCanvas only paints m_pic, so every run ends by asking the canvas to repaint.
 */
#include "charts/CorrelationWindow.h"

#include "charts/CorrelationChart.h"
#include "decodes/CountStatistics.h"
#include "model/AppPaths.h"
#include "ui/MainMenuBar.h"
#include "ui/SingleWindow.h"
#include "ui/WindowFlags.h"

#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>

namespace {

SingleWindow<CorrelationWindow> s_correlation;

// The chart's canvas: shows the window's picture at its own size from the
// top-left corner, or nothing before a chart was made.
class ChartCanvas : public QWidget {
public:
    ChartCanvas(const CorrelationWindow *owner, QWidget *parent) : QWidget(parent), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // m_pic is null until a chart is made, and again after a run that could not make one.
        if (m_owner->pic().isNull())
            return;
        QPainter p(this);
        p.drawImage(QPoint(0, 0), m_owner->pic());
    }

private:
    const CorrelationWindow *m_owner;
};

} // namespace

CorrelationWindow *CorrelationWindow::existing() { return s_correlation.existing(); }

CorrelationWindow *CorrelationWindow::showWindow()
{
    // The factory runs only when no instance is open.
    return s_correlation.show([] { return new CorrelationWindow; });
}

CorrelationWindow *CorrelationWindow::correlateFromDecodes()
{
    const QDir app(AppPaths::applicationFolder());
    CorrelationWindow *w = showWindow();
    w->correlateStationDecodes(app.filePath(CountStatistics::statisticsFileName()),
                               app.filePath(QStringLiteral("stations_to_correlate.txt")));
    return w;
}

CorrelationWindow::CorrelationWindow() : QMainWindow(nullptr, kWindowFrame)
{
    setObjectName(QStringLiteral("CorrelationWindow"));
    // Closing deletes the window, and the destructor then drops it from s_correlation.
    setAttribute(Qt::WA_DeleteOnClose);
    buildLayout();
    createControls();
}

// Without this, existing() would return a deleted window.
CorrelationWindow::~CorrelationWindow() { s_correlation.forget(this); }

void CorrelationWindow::buildLayout()
{
    MainMenuBar::instance().installOn(this);
    setWindowTitle(QStringLiteral("Untitled"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
}

void CorrelationWindow::createControls()
{
    // Both controls keep their place and size from the top-left corner
    // whatever the window's size.
    auto content = new QWidget(this);
    setCentralWidget(content);

    chartCanvas = new ChartCanvas(this, content);
    chartCanvas->setObjectName(QStringLiteral("chartCanvas"));
    chartCanvas->setGeometry(20, 14, 1099, 874);

    countsTable = new QTreeWidget(content);
    countsTable->setObjectName(QStringLiteral("countsTable"));
    countsTable->setGeometry(1141, 77, 1074, 550);
    countsTable->setColumnCount(1);
    countsTable->setRootIsDecorated(false);
    countsTable->setHeaderHidden(false);
    countsTable->header()->setSectionsClickable(false);
    countsTable->header()->setSectionResizeMode(QHeaderView::Fixed);
    countsTable->header()->setStretchLastSection(false);
    countsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    countsTable->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    countsTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    countsTable->setSortingEnabled(false);

    // Adds the menu bar's height, so the content area stays 2270 x 998 with the fixed canvas and
    // table inside it.
    resize(2270, 998 + (menuWidget() ? menuWidget()->sizeHint().height() : 0));
}

void CorrelationWindow::correlateStationDecodes(const QString &statisticsFile, const QString &stationsFile)
{
    const CorrelationTable::Outcome outcome = m_table.correlate(statisticsFile, stationsFile);
    // These outcomes return before anything is cleared, so the window keeps showing the previous
    // run.
    if (outcome == CorrelationTable::Outcome::MissingReference
        || outcome == CorrelationTable::Outcome::StationsUnreadable)
        return;

    // This run's table replaces whatever an earlier run showed.
    countsTable->clear();
    // Reset first, so a run whose render fails shows no chart rather than the last run's chart.
    m_pic = QImage();
    const QStringList headings = m_table.headings();
    countsTable->setColumnCount(headings.size());
    countsTable->setHeaderLabels(headings);
    // The headings still replace the old ones, but the table gets no rows and the canvas stays
    // blank.
    if (outcome == CorrelationTable::Outcome::StatisticsUnreadable) {
        chartCanvas->update();
        return;
    }
    fillList();
    makeCorrelationGraph();
    chartCanvas->update();
}

void CorrelationWindow::fillList()
{
    QList<QTreeWidgetItem *> rows;
    rows.reserve(m_table.rowCount());
    for (int r = 0; r < m_table.rowCount(); ++r)
        rows.append(new QTreeWidgetItem(m_table.rowTexts(r)));
    // Adding all rows in one call avoids inserting the items one by one.
    countsTable->addTopLevelItems(rows);
}

void CorrelationWindow::makeCorrelationGraph()
{
    // Renders at the canvas's current size. A null result leaves m_pic unchanged.
    const QImage made = CorrelationChart::render(m_table, chartCanvas->width(), chartCanvas->height());
    if (!made.isNull())
        m_pic = made;
}
