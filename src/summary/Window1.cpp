#include "summary/Window1.h"

#include "app/AppObject.h"
#include "ui/MainMenuBar.h"
#include "audioinput/AudioInputWindow.h"
#include "charts/CorrelationWindow.h"
#include "decodes/CountStatistics.h"
#include "stations/UnidLoggingsWindow.h"
#include "charts/TimelineGraphWindow.h"
#include "model/ResourceTexts.h"
#include "engine/BeaconCore.h"
#include "summary/ExportAndWatchBinding.h"
#include "stations/StationListLoader.h"
#include "summary/StationRowBinding.h"
#include "summary/StationSummaryModel.h"
#include "summary/Window1Files.h"
#include "model/AppPaths.h"
#include "model/DGPSStationsClass.h"
#include "model/PlainText.h"
#include "model/Prompts.h"
#include "recording/ReadDataTimerClass.h"
#include "recording/RecordingSupport.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace {
Window1 *g_window1 = nullptr;
Recording::TitleHandler g_previousTitleHandler;

// The content area of the window, in points.
constexpr int kWidth = 1000;
constexpr int kHeight = 500;
constexpr int kMinHeight = 300;

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QTimer *makeTimer(QObject *parent, const char *name, int periodMs, bool singleShot)
{
    auto timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(periodMs);
    timer->setSingleShot(singleShot);
    return timer;
}
} // namespace

Window1 *Window1::instance()
{
    if (g_window1)
        return g_window1;
    auto w = new Window1;
    g_window1 = w;
    try {
        w->Event_Open();
    } catch (...) {
        w->show(); // the window stays, the error goes on to be reported
        throw;
    }
    w->show();
    return w;
}

Window1 *Window1::existing() { return g_window1; }

Window1::Window1() : m_queue(*this)
{
    Layout();
    CreateControls();
    AddMenuHandlers();
}

Window1::~Window1()
{
    if (g_window1 == this) {
        g_window1 = nullptr;
        Recording::setTitleHandler(g_previousTitleHandler);
        g_previousTitleHandler = nullptr;
    }
    // The feed refers to the queue: stop it before either goes.
    if (Timer3)
        Timer3->stop();
    // The station table goes with the main window that built it.
    if (AppObject::exists())
        App().session().setStations(nullptr);
}

void Window1::Layout()
{
    MainMenuBar::instance().installOn(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Window1"));
    setWindowTitle(QStringLiteral("Merivane DGPS"));
    // Minimise and maximise, no close button: the window lives as long as the program.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("Window1Content"));
    m_content->setMinimumSize(kWidth, kMinHeight);
    m_content->installEventFilter(this);
    setCentralWidget(m_content);
    const int barHeight = menuBar() ? menuBar()->sizeHint().height() : 0;
    resize(kWidth, kHeight + barHeight);

    // Titles carry recording file names: shown as written.
    g_previousTitleHandler =
        Recording::setTitleHandler([this](const QString &title) { setWindowTitle(PlainText::windowTitle(title)); });
}

void Window1::CreateControls()
{
    Timer1 = makeTimer(this, "Timer1", 1000, false);
    connect(Timer1, &QTimer::timeout, this, &Window1::Timer1_Action);

    // The station summary: columns, widths, sorting and painting are the
    // list's own; the headings come with the opening.
    ListboxStationSummary = new StationSummaryView(m_content, summary);
    ListboxStationSummary->setSources([this] { return stations(); }, [] {
        const AppObject &app = App();
        return SummarySettings{app.minimumCountsToDisplay, app.ourLat, app.ourLon};
    });
    ListboxStationSummary->summaryModel()->setHeadingsShown(false);

    LabelSecondsIntoFile = makeLabel(m_content, "LabelSecondsIntoFile", QStringLiteral("-"));
    ProgressBar1 = new QProgressBar(m_content);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    LabelCurrentTimestamp = makeLabel(m_content, "LabelCurrentTimestamp", QStringLiteral("-"));

    Timer2 = makeTimer(this, "Timer2", 5000, false);
    connect(Timer2, &QTimer::timeout, this, &Window1::Timer2_Action);
    Timer2->start();

    Timer3 = new ReadDataTimerClass(m_queue, this);
    m_queue.attachIqFeed(Timer3);
    Timer3->start();

    // Decode files and the audio-file feed (Timer4).
    m_files = std::make_unique<Window1Files>(*this, static_cast<RecordingQueueView &>(*this));
    Timer4 = m_files->timer4();

    Timer5 = makeTimer(this, "Timer5", 1000, true);
    connect(Timer5, &QTimer::timeout, this, &Window1::Timer5_Action);
    m_stationRows = std::make_unique<StationRowBinding>(ListboxStationSummary, Timer5, App().context());
    // "Delete Timestamps" follows the selection: its shortcut must work as
    // soon as a row is chosen, without a menu being opened first.
    connect(ListboxStationSummary->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [] { MainMenuBar::instance().refresh(); });

    CheckForNewFIleTimer = makeTimer(this, "CheckForNewFIleTimer", 1000, false);
    connect(CheckForNewFIleTimer, &QTimer::timeout, this, &Window1::CheckForNewFIleTimer_Action);
    CheckForNewFIleTimer->start();

    CheckingForNewFilesLabel = makeLabel(m_content, "CheckingForNewFilesLabel", QString());
    // It lies under the current-time label and the progress bar.
    CheckingForNewFilesLabel->lower();

    // Summary exports and the watched recordings folder.
    m_exportAndWatch = std::make_unique<ExportAndWatchBinding>(this, ListboxStationSummary, CheckingForNewFilesLabel,
                                                               LabelCurrentTimestamp, m_queue.filesToOpen, App());
    m_exportAndWatch->setDecodeHooks([this](const QString &file) { m_files->decodes().SaveDecodes(file); },
                                     [this](const QString &file) { saveFolderItem = file; });

    layoutControls();
}

void Window1::AddMenuHandlers()
{
    MainMenuBar &bar = MainMenuBar::instance();
    bar.bindWindowHandler(this, QStringLiteral("FileOpenIQFile"), [this] { return _FileOpenIQFile_Action(); });
    bar.bindWindowHandler(this, QStringLiteral("EditStopProcessingFile"),
                          [this] { return _EditStopProcessingFile_Action(); });
    bar.bindWindowHandler(this, QStringLiteral("EditStopProcesingAllFiles"),
                          [this] { return _EditStopProcesingAllFiles_Action(); });
    bar.bindWindowHandler(this, QStringLiteral("EditUNIDWIndow"), [this] { return _EditUNIDWIndow_Action(); });
    bar.bindWindowHandler(this, QStringLiteral("EditCreateGraph"), [this] { return _EditCreateGraph_Action(); });
    bar.bindWindowHandler(this, QStringLiteral("EditAudioInputDecoding"),
                          [this] { return _EditAudioInputDecoding_Action(); });
    bar.bindWindowHandler(this, QStringLiteral("FileCountDecodesInDirectory"),
                          [this] { return _FileCountDecodesInDirectory_Action(); });
    bar.bindWindowHandler(this, QStringLiteral("FileCorrelateFromDecodes"),
                          [this] { return _FileCorrelateFromDecodes_Action(); });
    m_files->bindMenuHandlers();
    m_exportAndWatch->bindMenus();
    bar.setWindowEnableHandler(this, [this] { Event_EnableMenuItems(); });
}

bool Window1::_EditUNIDWIndow_Action()
{
    AppContext ctx = App().context();
    UnidLoggingsWindow::showWindow(ctx);
    return true;
}

bool Window1::_EditCreateGraph_Action()
{
    AppContext ctx = App().context();
    TimelineGraphWindow::showWindow(ctx);
    return true;
}

bool Window1::_EditAudioInputDecoding_Action()
{
    AudioInputWindow::showWindow();
    return true;
}

bool Window1::_FileCountDecodesInDirectory_Action()
{
    CountStatistics::countDecodesInDirectory();
    return true;
}

bool Window1::_FileCorrelateFromDecodes_Action()
{
    CorrelationWindow::correlateFromDecodes();
    return true;
}

void Window1::Event_Open()
{
    SetDecodeSteps();
    if (!TryToLoadStationList())
        LoadStationList();
    OpenTestFile();
    for (int c = 0; c <= 11; ++c)
        columnAlignment[c] = Qt::AlignRight | Qt::AlignVCenter;
    ListboxStationSummary->summaryModel()->setHeadingsShown(true);
    Timer1->setSingleShot(false);
    Timer1->setInterval(1000);
    Timer1->start();
    setProgressVisible(false);
}

void Window1::Event_EnableMenuItems()
{
    MainMenuBar &bar = MainMenuBar::instance();
    // Items whose handlers do not exist yet stay as the bar leaves them
    // (disabled): these rules only ever take an item away.
    if (QAction *item = bar.item(QStringLiteral("EditDeleteTimestamps"))) {
        item->setText(QStringLiteral("Delete Timestamps"));
        const QItemSelectionModel *selection = ListboxStationSummary->selectionModel();
        if (!selection || !selection->hasSelection())
            item->setEnabled(false);
    }
    if (QAction *item = bar.item(QStringLiteral("FileOpenAudioFile")); item && m_queue.feedRunning())
        item->setEnabled(false);
    if (QAction *item = bar.item(QStringLiteral("FileOpenIQFile")))
        item->setEnabled(true);
}

void Window1::SetDecodeSteps()
{
    AppObject &app = App();
    // The file keeps the step as an unsigned 32-bit value, so a negative step
    // comes back as a large number whose low 32 bits are negative again:
    // test the value the library receives.
    if (qint32(app.prefsStepSize) < 1)
        app.prefsStepSize = 1;
    BeaconCore::instance().set_decodeSteps(qint32(app.prefsMinusFreq), qint32(app.prefsPlusFreq),
                                           qint32(app.prefsStepSize), qint32(app.prefsSearchStep));
}

bool Window1::TryToLoadStationList()
{
    const std::optional<QByteArray> text = StationListLoader::readUserList(AppPaths::applicationFolder());
    if (!text)
        return false;
    App().session().setStations(StationListLoader::createTable());
    const StationListLoader::Report report =
        StationListLoader::loadUserList(*text, App().prefsIgnoreStations, *stations());
    Prompts::instance().message(StationListLoader::userListLoadedMessage(stations()->numStations(), report.overflow));
    handStationsToLibrary();
    return true;
}

void Window1::LoadStationList()
{
    const QByteArray text = DGPSSTATIONLISTING().toUtf8();
    App().session().setStations(StationListLoader::createTable());
    StationListLoader::loadListing(text, App().prefsIgnoreStations, *stations());
    handStationsToLibrary();
}

void Window1::handStationsToLibrary() { BeaconCore::instance().set_station_list(stations()->libraryAddress()); }

DGPSStationsClass *Window1::stations() const { return AppObject::exists() ? App().session().stations() : nullptr; }

std::shared_ptr<StationSummary> Window1::sessionSummary() { return App().session().sharedSummary(); }

bool Window1::StationInIgnoreList(const QString &city) const
{
    return StationListLoader::StationInIgnoreList(city, App().prefsIgnoreStations);
}

void Window1::UpdateStationSummary() { ListboxStationSummary->UpdateStationSummary(); }

void Window1::TryToAutoSave()
{
    m_files->decodes().TryToAutoSave();
    emit autoSaveTried();
}

void Window1::CheckForNewFIleTimer_Action() { m_exportAndWatch->CheckForNewFIleTimer_Action(); }

ExportAndWatchBinding &Window1::exportAndWatch() const { return *m_exportAndWatch; }

void Window1::setTitle(const QString &title) { setWindowTitle(PlainText::windowTitle(title)); }

void Window1::setProgressVisible(bool visible)
{
    ProgressBar1->setVisible(visible);
    LabelCurrentTimestamp->setVisible(visible);
    LabelSecondsIntoFile->setVisible(visible);
    // Whether "Open Audio File..." may be chosen depends on the feeds.
    MainMenuBar::instance().refresh();
}

void Window1::hideCheckingForNewFilesLabel() { CheckingForNewFilesLabel->setVisible(false); }

void Window1::showProgress(const QString &secondsText, int64_t maximum, int64_t value, const QString &timeText)
{
    LabelSecondsIntoFile->setText(secondsText);
    const auto clamp = [](int64_t v) { return int(std::clamp<int64_t>(v, 0, INT32_MAX)); };
    ProgressBar1->setMaximum(clamp(maximum));
    ProgressBar1->setValue(std::min(clamp(value), ProgressBar1->maximum()));
    LabelCurrentTimestamp->setText(timeText);
}

void Window1::closeEvent(QCloseEvent *event)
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
    QMetaObject::invokeMethod(&bar, [&bar] { bar.quitApplication(); }, Qt::QueuedConnection);
}

bool Window1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        layoutControls();
    return QMainWindow::eventFilter(watched, event);
}

void Window1::layoutControls()
{
    if (!ListboxStationSummary)
        return;
    const int w = std::max(m_content->width(), kWidth);
    const int h = std::max(m_content->height(), kMinHeight);
    // The list keeps its four margins; the bottom row keeps its distance to
    // the bottom edge (and the progress bar and the seconds label to the right).
    ListboxStationSummary->setGeometry(20, 14, w - 40, h - 66);
    const int bottomRow = h - 40;
    LabelSecondsIntoFile->setGeometry(w - 202, bottomRow, 182, 20);
    ProgressBar1->setGeometry(302, bottomRow, w - 538, 20);
    LabelCurrentTimestamp->setGeometry(20, bottomRow, 270, 20);
    if (CheckingForNewFilesLabel)
        CheckingForNewFilesLabel->setGeometry(20, bottomRow, 860, 20);
    // The list lays out its own columns as its width changes.
}

// Row gestures of the station summary.
bool Window1::ListboxStationSummary_CellClick(int64_t row, int64_t column, int64_t x, int64_t y)
{
    return m_stationRows->ListboxStationSummary_CellClick(row, column, x, y);
}

TimestampsWindow *Window1::ListboxStationSummary_DoubleClick() { return m_stationRows->ListboxStationSummary_DoubleClick(); }

void Window1::Timer5_Action() { m_stationRows->Timer5_Action(); }
