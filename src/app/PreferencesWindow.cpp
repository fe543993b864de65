#include "app/PreferencesWindow.h"

#include "engine/BeaconCore.h"
#include "engine/DecodeSteps.h"
#include "model/PreferencesRecord.h"
#include "model/Session.h"
#include "model/TextNumber.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/SingleWindow.h"
#include "ui/UnhandledError.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {
SingleWindow<PreferencesWindow> g_prefs;

// Every whole-number field is 32 bits wide in the library and in the
// preferences file, so a number beyond that range saturates there instead
// of wrapping to its low 32 bits ("1e999" must not become -1).
qint64 wholeNumber(const QString &text)
{
    const int64_t v = TextNumber::typedInteger(text);
    return std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}
} // namespace

QString PreferencesLogic::doubleText(double v) { return QString::number(v, 'g', 10); }
QString PreferencesLogic::wholeText(qint64 v) { return QString::number(v); }

PreferencesFields PreferencesLogic::fill(const PreferencesRecord &p, qint64 dataOffset)
{
    PreferencesFields f;
    f.lat = doubleText(p.ourLat);
    f.lon = doubleText(p.ourLon);
    f.zCountOffset = wholeText(p.zCountOffset);
    f.maxZCountError = wholeText(p.maxZCountError);
    f.minCounts = wholeText(p.minimumCountsToDisplay);
    f.use500Hz = p.Use500HzSteps == 1;
    f.checkForUpdates = !p.noUpdateCheck;
    f.justMsg69 = !p.allMsgTypes;
    f.autoSave = p.autoSave;
    f.showAllStationsInMap = p.prefsShowAllStationsInMap;
    f.showCountsInMap = p.prefsShowCountsInMap;
    f.stepMinus = wholeText(p.prefsMinusFreq);
    f.stepPlus = wholeText(p.prefsPlusFreq);
    f.stepSize = wholeText(p.prefsStepSize);
    f.fileWaitTime = wholeText(p.prefsFileWaitTime);
    f.dataOffset = wholeText(dataOffset);
    return f;
}

void PreferencesLogic::store(const PreferencesFields &f, PreferencesRecord &p, qint64 &dataOffset, BeaconCore &core,
                             const std::function<void()> &passStepPlan)
{
    // Typed under a comma locale, "12,75" is twelve and three quarters.
    p.ourLat = TextNumber::typedDouble(f.lat);
    p.ourLon = TextNumber::typedDouble(f.lon);
    p.zCountOffset = wholeNumber(f.zCountOffset);
    p.maxZCountError = wholeNumber(f.maxZCountError);
    p.minimumCountsToDisplay = wholeNumber(f.minCounts);
    if (p.minimumCountsToDisplay <= 0)
        p.minimumCountsToDisplay = 1;
    core.set_max_zcount_error(static_cast<int32_t>(p.maxZCountError));
    core.set_zcount_offset(static_cast<int32_t>(p.zCountOffset));
    p.Use500HzSteps = f.use500Hz ? 1 : 0;
    p.noUpdateCheck = !f.checkForUpdates;
    p.allMsgTypes = !f.justMsg69;
    core.set_decodeAllMsgTypes(p.allMsgTypes ? 1 : 0);
    p.autoSave = f.autoSave;
    p.prefsShowAllStationsInMap = f.showAllStationsInMap;
    p.prefsShowCountsInMap = f.showCountsInMap;
    p.prefsMinusFreq = wholeNumber(f.stepMinus);
    p.prefsPlusFreq = wholeNumber(f.stepPlus);
    p.prefsStepSize = wholeNumber(f.stepSize);
    p.prefsFileWaitTime = wholeNumber(f.fileWaitTime);
    dataOffset = wholeNumber(f.dataOffset);
    if (passStepPlan)
        passStepPlan();
}

PreferencesWindow *PreferencesWindow::instance(const AppContext &ctx)
{
    return g_prefs.instance([&ctx] { return new PreferencesWindow(ctx); });
}

PreferencesWindow *PreferencesWindow::existing() { return g_prefs.existing(); }

PreferencesWindow *PreferencesWindow::showWindow(const AppContext &ctx)
{
    return g_prefs.show([&ctx] { return new PreferencesWindow(ctx); });
}

PreferencesWindow::PreferencesWindow(const AppContext &ctx)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx)
{
    setObjectName(QStringLiteral("PreferencesWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    onOpen();
}

PreferencesWindow::~PreferencesWindow()
{
    MainMenuBar::instance().forgetWindow(this);
    g_prefs.forget(this);
}

void PreferencesWindow::Layout()
{
    MainMenuBar &bar = MainMenuBar::instance();
    bar.installOn(this);
    bar.setWindowEnableHandler(this, [this] { enableMenuItems(); });
    setWindowTitle(QStringLiteral("Preferences"));
}

void PreferencesWindow::CreateControls()
{
    auto *content = new QWidget(this);
    content->setFixedSize(600, 362);
    setCentralWidget(content);
    // Not resizable: the window is the content plus the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    auto label = [content](const char *name, const char *text, int left, int top, int width) {
        auto *l = new QLabel(QString::fromUtf8(text), content);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(left, top, width, 20);
        return l;
    };
    auto check = [content](const char *name, const char *text, int left, int top, int width) {
        auto *c = new QCheckBox(QString::fromUtf8(text), content);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(left, top, width, 20);
        return c;
    };
    auto field = [content](const char *name, int left, int top) {
        auto *t = new QLineEdit(content);
        t->setObjectName(QString::fromLatin1(name));
        t->setGeometry(left, top, 80, 22);
        return t;
    };

    // Creation order is the keyboard tab order.
    Label1 = label("Label1", "Latitude:", 20, 29, 100);
    Label2 = label("Label2", "Longitude:", 20, 62, 100);
    Label3 = label("Label3", "Max zCount Error:", 20, 96, 116);
    Label4 = label("Label4", "zCount Offset:", 20, 130, 100);
    CheckBox500HzChannels = check("CheckBox500HzChannels", "0.5 kHz Channels", 20, 195, 142);
    TextFieldLat = field("TextFieldLat", 218, 28);
    TextFieldLon = field("TextFieldLon", 218, 61);
    TextFieldMaxZCountError = field("TextFieldMaxZCountError", 218, 95);
    TextFieldZCountOffset = field("TextFieldZCountOffset", 218, 129);
    CheckBoxUpdateCheck = check("CheckBoxUpdateCheck", "Check For Updates", 20, 227, 155);
    CheckBoxJustMsg69 = check("CheckBoxJustMsg69", "Just message types 6 and 9", 20, 259, 234);
    TextFieldMinCounts = field("TextFieldMinCounts", 218, 161);
    Label5 = label("Label5", "Minimum Counts To Display:", 20, 162, 173);
    CheckBoxAutoSave = check("CheckBoxAutoSave", "Auto Save Decodes", 20, 291, 165);
    CheckBoxShowAllStationsInMap =
        check("CheckBoxShowAllStationsInMap", "Show all received stations in map", 348, 195, 232);
    CheckBoxShowCountsInMap = check("CheckBoxShowCountsInMap", "Show counts in map", 348, 227, 205);
    Label6 = label("Label6", "Step Minus Limit:", 348, 29, 104);
    Label7 = label("Label7", "Step Plus Limit:", 348, 62, 100);
    Label8 = label("Label8", "Step Size:", 348, 96, 100);
    TextFieldStepMinus = field("TextFieldStepMinus", 460, 28);
    TextFieldStepPlus = field("TextFieldStepPlus", 460, 61);
    TextFieldStepSize = field("TextFieldStepSize", 460, 94);
    Label9 = label("Label9", "Hz", 552, 29, 23);
    Label10 = label("Label10", "Hz", 552, 62, 23);
    Label11 = label("Label11", "Hz", 552, 96, 23);
    Label12 = label("Label12", "File wait time:", 348, 128, 100);
    Label13 = label("Label13", "sec", 552, 130, 23);
    TextFieldFileWaitTime = field("TextFieldFileWaitTime", 460, 127);
    TextFieldDataOffset = field("TextFieldDataOffset", 426, 279);
    Label14 = label("Label14", "Offset:", 348, 280, 55);

    // Tab order follows creation order over the focusable controls.
    QWidget *order[] = {CheckBox500HzChannels,
                        TextFieldLat,
                        TextFieldLon,
                        TextFieldMaxZCountError,
                        TextFieldZCountOffset,
                        CheckBoxUpdateCheck,
                        CheckBoxJustMsg69,
                        TextFieldMinCounts,
                        CheckBoxAutoSave,
                        CheckBoxShowAllStationsInMap,
                        CheckBoxShowCountsInMap,
                        TextFieldStepMinus,
                        TextFieldStepPlus,
                        TextFieldStepSize,
                        TextFieldFileWaitTime,
                        TextFieldDataOffset};
    for (std::size_t k = 1; k < std::size(order); ++k)
        setTabOrder(order[k - 1], order[k]);
}

PreferencesFields PreferencesWindow::fields() const
{
    PreferencesFields f;
    f.lat = TextFieldLat->text();
    f.lon = TextFieldLon->text();
    f.maxZCountError = TextFieldMaxZCountError->text();
    f.zCountOffset = TextFieldZCountOffset->text();
    f.minCounts = TextFieldMinCounts->text();
    f.use500Hz = CheckBox500HzChannels->isChecked();
    f.checkForUpdates = CheckBoxUpdateCheck->isChecked();
    f.justMsg69 = CheckBoxJustMsg69->isChecked();
    f.autoSave = CheckBoxAutoSave->isChecked();
    f.showAllStationsInMap = CheckBoxShowAllStationsInMap->isChecked();
    f.showCountsInMap = CheckBoxShowCountsInMap->isChecked();
    f.stepMinus = TextFieldStepMinus->text();
    f.stepPlus = TextFieldStepPlus->text();
    f.stepSize = TextFieldStepSize->text();
    f.fileWaitTime = TextFieldFileWaitTime->text();
    f.dataOffset = TextFieldDataOffset->text();
    return f;
}

void PreferencesWindow::setFields(const PreferencesFields &f)
{
    TextFieldLat->setText(f.lat);
    TextFieldLon->setText(f.lon);
    TextFieldMaxZCountError->setText(f.maxZCountError);
    TextFieldZCountOffset->setText(f.zCountOffset);
    TextFieldMinCounts->setText(f.minCounts);
    CheckBox500HzChannels->setChecked(f.use500Hz);
    CheckBoxUpdateCheck->setChecked(f.checkForUpdates);
    CheckBoxJustMsg69->setChecked(f.justMsg69);
    CheckBoxAutoSave->setChecked(f.autoSave);
    CheckBoxShowAllStationsInMap->setChecked(f.showAllStationsInMap);
    CheckBoxShowCountsInMap->setChecked(f.showCountsInMap);
    TextFieldStepMinus->setText(f.stepMinus);
    TextFieldStepPlus->setText(f.stepPlus);
    TextFieldStepSize->setText(f.stepSize);
    TextFieldFileWaitTime->setText(f.fileWaitTime);
    TextFieldDataOffset->setText(f.dataOffset);
}

void PreferencesWindow::enableMenuItems()
{
    if (QAction *item = MainMenuBar::instance().item(MenuCommand::EditPreferences))
        item->setEnabled(false);
}

void PreferencesWindow::onOpen() { setFields(PreferencesLogic::fill(m_ctx.prefs, m_ctx.session.dataOffset)); }

bool PreferencesWindow::onCancelClose()
{
    PreferencesLogic::store(fields(), m_ctx.prefs, m_ctx.session.dataOffset, m_ctx.core,
                            [this] { DecodeSteps::passToLibrary(m_ctx.prefs, m_ctx.core); });
    return false;
}

void PreferencesWindow::closeEvent(QCloseEvent *event)
{
    // Closing always stores, once, whether the user closes the window or the
    // program is quitting; an error of the library is reported and the
    // window closes all the same.
    if (!m_stored) {
        m_stored = true;
        runGuarded([this] { onCancelClose(); });
    }
    event->accept();
}
