#include "app/AppObject.h"

#include "app/AppWindows.h"
#include "app/LiveRuns.h"
#include "app/StationTableStartup.h"
#include "app/UpdateConfig.h"
#include "engine/BeaconCore.h"
#include "model/PreferencesCodec.h"
#include "model/PreferencesFile.h"
#include "model/Prompts.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/UnhandledError.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

namespace {
AppObject *g_app = nullptr;
} // namespace

AppObject &appObject()
{
    Q_ASSERT(g_app);
    return *g_app;
}

QString AppObject::shortVersion() { return QStringLiteral(MDGPS_VERSION_TEXT); }
QString AppObject::productWebPage() { return QString::fromLatin1(UpdateConfig::webPage); }

AppObject::AppObject()
{
    Q_ASSERT(!g_app);
    g_app = this;
    setUnhandledErrorHandler([this](std::exception_ptr error) { onUnhandledException(error); });
}

AppObject::~AppObject()
{
    if (QCoreApplication::instance()) {
        MainMenuBar::instance().clearAppHandlers();
        MainMenuBar::instance().setBeforeQuit({});
    }
    // The live inputs end before the session whose decoder they may hold.
    if (m_liveRuns)
        m_liveRuns->endAll();
    m_liveRuns.reset();
    if (g_app == this) {
        g_app = nullptr;
        setUnhandledErrorHandler(nullptr);
    }
}

bool AppObject::exists() { return g_app != nullptr; }

AppContext AppObject::context()
{
    return AppContext{*this, m_session, BeaconCore::instance(), Prompts::installed(), m_autoSave};
}

void AppObject::start()
{
    QCoreApplication::setApplicationName(QStringLiteral("Merivane DGPS"));
    QCoreApplication::setApplicationVersion(shortVersion());

    // The shared bar is built now; each window shows it in its own bar.
    MainMenuBar &bar = MainMenuBar::instance();
    bar.bindAppHandler(MenuCommand::EditPreferences, [this] { return onEditPreferences(); });
    bar.bindAppHandler(MenuCommand::EditAboutMerivaneDGPS, [this] { return onEditAboutMerivaneDgps(); });
    bar.bindAppHandler(MenuCommand::HelpShowHelp, [this] { return onHelpShowHelp(); });
    bar.bindAppHandler(MenuCommand::FileStationMap, [this] { return onFileStationMap(); });
    bar.bindAppHandler(MenuCommand::FileNetworkInterface, [this] { return onFileNetworkInterface(); });
    bar.bindAppHandler(MenuCommand::FileSDRInterface, [this] { return onFileSdrInterface(); });
    bar.bindAppHandler(MenuCommand::FileStationsOnAFrequency, [this] { return onFileStationsOnAFrequency(); });
    bar.bindAppHandler(MenuCommand::EditStationsToIgnore, [this] { return onEditStationsToIgnore(); });
    bar.setAppEnableHandler([this] { enableMenuItems(); });

    runGuarded([this] { onOpen(); });
    // The station table belongs to the run, not to a window: it is built
    // from the settings just read before any window opens.
    runGuarded([this] { StationTableStartup::build(context()); });
    // The live inputs belong to the program, not to their windows: made once here and
    // kept until Quit, which ends their runs before any window closes.
    liveRuns();
    bar.setBeforeQuit([this] { liveRuns().endAll(); });
    // The main window is the default window; its opening relies on the
    // settings just read.
    runGuarded([this] { AppWindows::showMainWindow(context()); });
    bar.refresh();
}

LiveRuns &AppObject::liveRuns()
{
    if (!m_liveRuns)
        m_liveRuns = std::make_unique<LiveRuns>(context());
    return *m_liveRuns;
}

void AppObject::shutdown()
{
    // Windows store their settings when they close; only then is the file
    // written.  The quit command closes them, hidden ones too (the main
    // window only closes as part of a quit).
    MainMenuBar::instance().quitApplication(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    runGuarded([this] { onClose(); });
}

void AppObject::onOpen()
{
    sleepDisableHandle = ProcessActivity::begin(ProcessActivity::UserInitiatedOptions, QStringLiteral("Sync running"));
    audioFileSettings = AudioFileSettingsClass();
    audioFileSettings.startTimesecs = AudioFileSettingsClass::nowLocalSecondsSince1904();
    readPreferencesFile();
    searchStep = 1;
    if (!noUpdateCheck)
        checkForTheLatestVersion();
}

void AppObject::onClose()
{
    // A settings file that cannot be written is a fact about the disk, not
    // a fault of the program: it is said plainly, with the file and the
    // reason, and the quit goes on.
    try {
        writePreferencesFile();
    } catch (const PreferencesFileError &error) {
        Prompts::instance().message(PreferencesFile::saveFailedMessage(error));
    }
}

void AppObject::enableMenuItems()
{
    MainMenuBar &bar = MainMenuBar::instance();
    bar.item(MenuCommand::FileCorrelateFromDecodes)->setEnabled(false);
    bar.item(MenuCommand::FileCountDecodesInDirectory)->setEnabled(false);
    bar.item(MenuCommand::FileSDRInterface)->setEnabled(true);
}

bool AppObject::onUnhandledException(std::exception_ptr error)
{
    reportUnhandledError(error);
    return true;
}

bool AppObject::onEditPreferences()
{
    AppWindows::showPreferencesWindow(context());
    return true;
}

bool AppObject::onEditAboutMerivaneDgps()
{
    const Prompts::Answer answer =
        Prompts::instance().ask(QStringLiteral("Merivane DGPS ") + shortVersion(), QString(), QStringLiteral("OK"),
                                QString(), QStringLiteral("Visit Website"));
    if (answer == Prompts::Alternate)
        QDesktopServices::openUrl(QUrl(productWebPage()));
    return true;
}

bool AppObject::onHelpShowHelp()
{
    AppWindows::showHelpWindow();
    return true;
}

bool AppObject::onFileStationMap()
{
    AppWindows::showStationMapWindow(context());
    return true;
}

bool AppObject::onFileNetworkInterface()
{
    AppWindows::showNetworkWindow(context(), liveRuns().relay());
    return true;
}

bool AppObject::onFileSdrInterface()
{
    AppWindows::showSdrWindow(liveRuns().sdr());
    return true;
}

bool AppObject::onFileStationsOnAFrequency()
{
    AppWindows::showStationsOnFrequencyWindow(context());
    return true;
}

bool AppObject::onEditStationsToIgnore()
{
    AppWindows::showIgnoreWindow(context());
    return true;
}

void AppObject::readPreferencesFile()
{
    if (const std::optional<QByteArray> data = PreferencesFile::load())
        PreferencesCodec::read(*data, *this);
    else
        PreferencesCodec::setDefaults(*this);

    BeaconCore &core = BeaconCore::instance();
    core.set_max_zcount_error(qint32(maxZCountError));
    core.set_zcount_offset(qint32(zCountOffset));
    core.set_decodeAllMsgTypes(allMsgTypes ? 1 : 0);
}

void AppObject::writePreferencesFile() { PreferencesFile::save(PreferencesCodec::write(*this)); }
