#include "summary/MainWindow.h"

#include "decodes/CountStatistics.h"
#include "engine/BeaconCore.h"
#include "model/AutoSave.h"
#include "model/PlainText.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"
#include "model/Session.h"
#include "model/StationTable.h"
#include "recording/IqFeedTimer.h"
#include "summary/DecodeCommandsBinding.h"
#include "summary/ExportsBinding.h"
#include "summary/StationRowBinding.h"
#include "summary/StationSummaryModel.h"
#include "summary/WatchFolderBinding.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/WidgetMaker.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

#include "ui/SingleWindow.h"

#include <algorithm>

namespace {
SingleWindow<MainWindow> g_mainWindow;

// The content area of the window, in points.
constexpr int kWidth = 1000;
constexpr int kHeight = 500;
constexpr int kMinHeight = 300;

QTimer *makeTimer(QObject *parent, const char *name, int periodMs, bool singleShot)
{
    auto timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(periodMs);
    timer->setSingleShot(singleShot);
    return timer;
}
} // namespace

MainWindow *MainWindow::instance(const AppContext &ctx)
{
    if (MainWindow *open = g_mainWindow.existing())
        return open;
    MainWindow *w = g_mainWindow.instance([&ctx] { return new MainWindow(ctx); });
    try {
        w->onOpen();
    } catch (...) {
        w->show(); // the window stays, the error goes on to be reported
        throw;
    }
    w->show();
    return w;
}

MainWindow *MainWindow::existing() { return g_mainWindow.existing(); }

MainWindow::MainWindow(const AppContext &ctx) : m_ctx(ctx), m_queue(*this, ctx)
{
    buildLayout();
    createControls();
    addMenuHandlers();
    // Every feed asks for the auto-save through the context (the I/Q feed at
    // the end of each recording, the SDR Interface every 6 s): the decodes
    // answer while this window is open.
    m_ctx.autoSave.provide(this, [this] {
        m_decodeCommands->decodes().tryToAutoSave();
        emit autoSaveTried();
    });
}

MainWindow::~MainWindow()
{
    MainMenuBar::instance().forgetWindow(this);
    MainMenuBar::instance().setQuitGuard({});
    m_ctx.autoSave.withdraw(this);
    if (g_mainWindow.existing() == this)
        g_mainWindow.forget(this);
    // The feed refers to the queue: stop it before either goes.
    if (iqFeedTimer)
        iqFeedTimer->stop();
}

void MainWindow::buildLayout()
{
    MainMenuBar::instance().installOn(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("MainWindow"));
    setTitle(QStringLiteral("Merivane DGPS"));
    // Minimise and maximise, no close button: the window lives as long as the program.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("MainWindowContent"));
    m_content->setMinimumSize(kWidth, kMinHeight);
    m_content->installEventFilter(this);
    setCentralWidget(m_content);
    const int barHeight = menuBar() ? menuBar()->sizeHint().height() : 0;
    // The status line lies below the content, which keeps its size.
    const int statusHeight = statusBar()->sizeHint().height();
    resize(kWidth, kHeight + barHeight + statusHeight);
}

void MainWindow::createControls()
{
    queueTimer = makeTimer(this, "queueTimer", 1000, false);
    connect(queueTimer, &QTimer::timeout, this, [this] { m_queue.tick(); });

    // The station summary: columns, widths, sorting and painting are the
    // list's own; the headings come with the opening.
    summaryList = new StationSummaryView(m_content, m_ctx.session.sharedSummary());
    summaryList->setSources([this] { return stations(); },
                            [this] {
                                const PreferencesRecord &prefs = m_ctx.prefs;
                                return SummarySettings{prefs.minimumCountsToDisplay, prefs.ourLat, prefs.ourLon};
                            });
    summaryList->summaryModel()->setHeadingsShown(false);
    summaryRefreshTimer = summaryList->refreshTimer();

    secondsIntoFileLabel = WidgetMaker(m_content).label("secondsIntoFileLabel", QStringLiteral("-"));
    progressBar = new QProgressBar(m_content);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    currentTimestampLabel = WidgetMaker(m_content).label("currentTimestampLabel", QStringLiteral("-"));

    iqFeedTimer = new IqFeedTimer(m_queue, m_ctx.core, m_ctx.autoSave, this);
    m_queue.attachIqFeed(iqFeedTimer);
    iqFeedTimer->start();

    // Decode files and the audio-file feed.
    m_decodeCommands = std::make_unique<DecodeCommandsBinding>(*this, static_cast<RecordingQueueView &>(*this), m_ctx);
    audioFeedTimer = m_decodeCommands->audioFeedTimer();

    rowTooltipTimer = makeTimer(this, "rowTooltipTimer", 1000, true);
    connect(rowTooltipTimer, &QTimer::timeout, this, &MainWindow::hideRowTooltip);
    m_stationRows = std::make_unique<StationRowBinding>(summaryList, rowTooltipTimer, m_ctx.core);
    // "Delete Timestamps" follows the selection: its shortcut must work as
    // soon as a row is chosen, without a menu being opened first.
    connect(summaryList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [] { MainMenuBar::instance().refresh(); });

    newFileCheckTimer = makeTimer(this, "newFileCheckTimer", 1000, false);
    connect(newFileCheckTimer, &QTimer::timeout, this, &MainWindow::checkForNewFiles);
    newFileCheckTimer->start();

    queueWaitLabel = WidgetMaker(statusBar()).label("queueWaitLabel", QString());
    queueWaitLabel->setIndent(18); // in line with the summary list's left edge
    statusBar()->addWidget(queueWaitLabel, 1);

    checkingForNewFilesLabel = WidgetMaker(m_content).label("checkingForNewFilesLabel", QString());
    // It lies under the current-time label and the progress bar.
    checkingForNewFilesLabel->lower();

    // Summary exports and the watched recordings folder.
    m_exports = std::make_unique<ExportsBinding>(this, summaryList, m_ctx.prompts);
    m_watchFolder = std::make_unique<WatchFolderBinding>(this, checkingForNewFilesLabel, currentTimestampLabel,
                                                         m_queue, m_ctx.prefs, m_ctx.prompts);
    m_watchFolder->setDecodeHooks([this](const QString &file) { m_decodeCommands->decodes().saveDecodes(file); },
                                  [this](const QString &file) { autoSaveDecodesFile = file; });

    layoutControls();
}

void MainWindow::addMenuHandlers()
{
    MainMenuBar &bar = MainMenuBar::instance();
    bar.bindWindowHandler(this, MenuCommand::FileOpenIQFile, [this] { return onFileOpenIqFile(); });
    bar.bindWindowHandler(this, MenuCommand::EditStopProcessingFile, [this] { return onEditStopProcessingFile(); });
    bar.bindWindowHandler(this, MenuCommand::EditStopProcessingAllFiles,
                          [this] { return onEditStopProcessingAllFiles(); });
    bar.bindWindowHandler(this, MenuCommand::FileCountDecodesInDirectory,
                          [this] { return onFileCountDecodesInDirectory(); });
    m_decodeCommands->bindMenuHandlers();
    m_exports->bindMenus();
    m_watchFolder->bindMenus();
    bar.setWindowEnableHandler(this, [this] { enableMenuItems(); });
    // Recordings not decoded yet, queued or still in the watched folder, are
    // not dropped without a word.
    bar.setQuitGuard([this] { return m_queue.mayQuit(m_watchFolder->watcher().waitingFiles()); });
}

bool MainWindow::onFileCountDecodesInDirectory()
{
    CountStatistics::countDecodesInDirectory(m_ctx.prompts);
    return true;
}

void MainWindow::onOpen()
{
    summaryList->summaryModel()->setHeadingsShown(true);
    summaryList->startRefresh();
    queueTimer->start();
    setProgressVisible(false);
}

void MainWindow::enableMenuItems()
{
    MainMenuBar &bar = MainMenuBar::instance();
    // Items whose handlers do not exist yet stay as the bar leaves them
    // (disabled): these rules only ever take an item away.
    if (QAction *item = bar.item(MenuCommand::EditDeleteTimestamps)) {
        item->setText(QStringLiteral("Delete Timestamps"));
        const QItemSelectionModel *selection = summaryList->selectionModel();
        if (!selection || !selection->hasSelection())
            item->setEnabled(false);
    }
    if (QAction *item = bar.item(MenuCommand::FileOpenAudioFile); item && m_queue.feedRunning())
        item->setEnabled(false);
    if (QAction *item = bar.item(MenuCommand::FileOpenIQFile))
        item->setEnabled(true);
}

StationTable *MainWindow::stations() const { return m_ctx.session.stations(); }

void MainWindow::updateStationSummary() { summaryList->updateStationSummary(); }

void MainWindow::checkForNewFiles() { m_watchFolder->checkForNewFiles(); }

void MainWindow::setTitle(const QString &title)
{
    m_title = title;
    showTitle();
}

void MainWindow::showAutoSaveProblem(const QString &problem)
{
    m_autoSaveProblem = problem;
    showTitle();
}

void MainWindow::showTitle()
{
    QString title = m_title;
    if (!m_autoSaveProblem.isEmpty())
        title += QStringLiteral(" \u2014 ") + m_autoSaveProblem;
    setWindowTitle(PlainText::windowTitle(title));
}

void MainWindow::setProgressVisible(bool visible)
{
    progressBar->setVisible(visible);
    currentTimestampLabel->setVisible(visible);
    secondsIntoFileLabel->setVisible(visible);
    // Whether "Open Audio File..." may be chosen depends on the feeds.
    MainMenuBar::instance().refresh();
}

void MainWindow::hideCheckingForNewFilesLabel() { checkingForNewFilesLabel->setVisible(false); }

void MainWindow::showProgress(const QString &secondsText, int64_t maximum, int64_t value, const QString &timeText)
{
    secondsIntoFileLabel->setText(secondsText);
    const auto clamp = [](int64_t v) { return int(std::clamp<int64_t>(v, 0, INT32_MAX)); };
    progressBar->setMaximum(clamp(maximum));
    progressBar->setValue(std::min(clamp(value), progressBar->maximum()));
    currentTimestampLabel->setText(timeText);
}

void MainWindow::showWaiting(const QString &text)
{
    if (queueWaitLabel->text() != text)
        queueWaitLabel->setText(text);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The window lives as long as the program, but window managers offer to
    // close it all the same (title bar, Alt+F4): such a close is a Quit, so
    // that no window is left without the main one.  The quit runs once this
    // close has been refused, and closes this window among the others.
    MainMenuBar &bar = MainMenuBar::instance();
    if (bar.quitting()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    QMetaObject::invokeMethod(
        &bar, [&bar] { bar.quitApplication(); }, Qt::QueuedConnection);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        layoutControls();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::layoutControls()
{
    if (!summaryList)
        return;
    const int w = std::max(m_content->width(), kWidth);
    const int h = std::max(m_content->height(), kMinHeight);
    // The list keeps its four margins; the bottom row keeps its distance to
    // the bottom edge (and the progress bar and the seconds label to the right).
    summaryList->setGeometry(20, 14, w - 40, h - 66);
    const int bottomRow = h - 40;
    secondsIntoFileLabel->setGeometry(w - 202, bottomRow, 182, 20);
    progressBar->setGeometry(302, bottomRow, w - 538, 20);
    currentTimestampLabel->setGeometry(20, bottomRow, 270, 20);
    if (checkingForNewFilesLabel)
        checkingForNewFilesLabel->setGeometry(20, bottomRow, 860, 20);
    // The list lays out its own columns as its width changes.
}

// Row gestures of the station summary.
void MainWindow::setStationTimesOpener(StationTimesOpener opener)
{
    m_stationRows->setStationTimesOpener(std::move(opener));
}

bool MainWindow::summaryCellClick(int64_t row, int64_t column, int64_t x, int64_t y)
{
    return m_stationRows->cellClick(row, column, x, y);
}

QWidget *MainWindow::summaryDoubleClick() { return m_stationRows->doubleClick(); }

void MainWindow::hideRowTooltip() { m_stationRows->hideTooltip(); }
