/*
 * Edits the program preferences in one fixed-size window, with text conversion split out into
 * PreferencesLogic. When the window opens, fill() turns the PreferencesRecord and the session's
 * data offset into text and check states, and setFields() puts them into the controls. When it
 * closes, closeEvent runs onCancelClose() once. That reads the controls with fields(), and store()
 * parses them back into the record and the session. store() also pushes the zCount and
 * message-type settings to BeaconCore and passes the step plan to the library last. g_prefs holds
 * the single instance, which is deleted when it closes.
 */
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
#include "ui/WidgetMaker.h"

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
    // For example, 3000000000 clamps to 2147483647 and -3000000000 to -2147483648, while -5 passes
    // unchanged. This bound is why store()'s int32_t casts keep the value.
    return std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}
} // namespace

// Ten significant digits: 12.75 gives "12.75", and 12345678901 gives "1.23456789e+10".
QString PreferencesLogic::doubleText(double v) { return QString::number(v, 'g', 10); }
QString PreferencesLogic::wholeText(qint64 v) { return QString::number(v); }

// Several flags are stored in the opposite sense from their boxes: noUpdateCheck drives "Check For
// Updates" and allMsgTypes drives "Just message types 6 and 9".
PreferencesFields PreferencesLogic::fill(const PreferencesRecord &p, qint64 dataOffset)
{
    PreferencesFields f;
    f.lat = doubleText(p.ourLat);
    f.lon = doubleText(p.ourLon);
    f.zCountOffset = wholeText(p.zCountOffset);
    f.maxZCountError = wholeText(p.maxZCountError);
    f.minCounts = wholeText(p.minimumCountsToDisplay);
    // Only a stored 1 ticks the box. store() writes back 1 or 0, so any other value becomes 0
    // after the window closes.
    f.halfKHzChannels = p.halfKHzChannels == 1;
    f.checkForUpdates = !p.noUpdateCheck;
    f.justMsg69 = !p.allMsgTypes;
    f.autoSave = p.autoSave;
    f.showAllStationsInMap = p.showAllStationsInMap;
    f.showCountsInMap = p.showCountsInMap;
    f.stepMinus = wholeText(p.minusFreq);
    f.stepPlus = wholeText(p.plusFreq);
    f.stepSize = wholeText(p.stepSize);
    f.fileWaitTime = wholeText(p.fileWaitTime);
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
    // A typed "0" or "-3" becomes 1, so at least one count is always needed for display.
    if (p.minimumCountsToDisplay <= 0)
        p.minimumCountsToDisplay = 1;
    // The record is set first, and the library then gets the same clamped values.
    core.set_max_zcount_error(static_cast<int32_t>(p.maxZCountError));
    core.set_zcount_offset(static_cast<int32_t>(p.zCountOffset));
    p.halfKHzChannels = f.halfKHzChannels ? 1 : 0;
    p.noUpdateCheck = !f.checkForUpdates;
    p.allMsgTypes = !f.justMsg69;
    core.set_decodeAllMsgTypes(p.allMsgTypes ? 1 : 0);
    p.autoSave = f.autoSave;
    p.showAllStationsInMap = f.showAllStationsInMap;
    p.showCountsInMap = f.showCountsInMap;
    p.minusFreq = wholeNumber(f.stepMinus);
    p.plusFreq = wholeNumber(f.stepPlus);
    p.stepSize = wholeNumber(f.stepSize);
    p.fileWaitTime = wholeNumber(f.fileWaitTime);
    dataOffset = wholeNumber(f.dataOffset);
    // Runs last, after the step fields are in the record, because the caller's callback reads them
    // from the record. An empty function is skipped.
    if (passStepPlan)
        passStepPlan();
}

PreferencesWindow *PreferencesWindow::instance(const AppContext &ctx)
{
    return g_prefs.instance([&ctx] { return new PreferencesWindow(ctx); });
}

PreferencesWindow *PreferencesWindow::existing() { return g_prefs.existing(); }

// Uses the same factory as instance(), so a window is created here when none is open.
PreferencesWindow *PreferencesWindow::showWindow(const AppContext &ctx)
{
    return g_prefs.show([&ctx] { return new PreferencesWindow(ctx); });
}

PreferencesWindow::PreferencesWindow(const AppContext &ctx)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx)
{
    setObjectName(QStringLiteral("PreferencesWindow"));
    // After closing, the destructor removes this window from the menu bar and from g_prefs. The
    // next open reads the record again through onOpen().
    setAttribute(Qt::WA_DeleteOnClose);
    buildLayout();
    createControls();
    // Must follow createControls(), because setFields() writes into the controls made there.
    onOpen();
}

PreferencesWindow::~PreferencesWindow()
{
    MainMenuBar::instance().forgetWindow(this);
    g_prefs.forget(this);
}

void PreferencesWindow::buildLayout()
{
    MainMenuBar &bar = MainMenuBar::instance();
    bar.installOn(this);
    // Registers this window's handler with the shared menu bar, which disables Edit Preferences
    // while the window exists.
    bar.setWindowEnableHandler(this, [this] { enableMenuItems(); });
    setWindowTitle(QStringLiteral("Preferences"));
}

void PreferencesWindow::createControls()
{
    auto *content = new QWidget(this);
    // The fixed content size, together with SetFixedSize, keeps the window from being resized.
    content->setFixedSize(600, 362);
    setCentralWidget(content);
    // Not resizable: the window is the content plus the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Every control of this window is one of three sizes.
    const WidgetMaker make(content);
    // Labels and check boxes are 20 high, and fields are 80 by 22. Only the position and width
    // vary.
    auto label = [&make](const char *name, const char *text, int left, int top, int width) {
        return make.label(name, QString::fromUtf8(text), left, top, width, 20);
    };
    auto check = [&make](const char *name, const char *text, int left, int top, int width) {
        return make.checkBox(name, QString::fromUtf8(text), left, top, width, 20);
    };
    auto field = [&make](const char *name, int left, int top) {
        return make.lineEdit(name, QString(), left, top, 80, 22);
    };

    // Creation order is the keyboard tab order.
    latLabel = label("latLabel", "Latitude:", 20, 29, 100);
    lonLabel = label("lonLabel", "Longitude:", 20, 62, 100);
    maxZCountErrorLabel = label("maxZCountErrorLabel", "Max zCount Error:", 20, 96, 116);
    zCountOffsetLabel = label("zCountOffsetLabel", "zCount Offset:", 20, 130, 100);
    halfKHzChannelsCheckBox = check("halfKHzChannelsCheckBox", "0.5 kHz Channels", 20, 195, 142);
    latField = field("latField", 218, 28);
    lonField = field("lonField", 218, 61);
    maxZCountErrorField = field("maxZCountErrorField", 218, 95);
    zCountOffsetField = field("zCountOffsetField", 218, 129);
    checkForUpdatesCheckBox = check("checkForUpdatesCheckBox", "Check For Updates", 20, 227, 155);
    justMsg69CheckBox = check("justMsg69CheckBox", "Just message types 6 and 9", 20, 259, 234);
    minCountsField = field("minCountsField", 218, 161);
    minCountsLabel = label("minCountsLabel", "Minimum Counts To Display:", 20, 162, 173);
    autoSaveCheckBox = check("autoSaveCheckBox", "Auto Save Decodes", 20, 291, 165);
    showAllStationsInMapCheckBox =
        check("showAllStationsInMapCheckBox", "Show all received stations in map", 348, 195, 232);
    showCountsInMapCheckBox = check("showCountsInMapCheckBox", "Show counts in map", 348, 227, 205);
    stepMinusLabel = label("stepMinusLabel", "Step Minus Limit:", 348, 29, 104);
    stepPlusLabel = label("stepPlusLabel", "Step Plus Limit:", 348, 62, 100);
    stepSizeLabel = label("stepSizeLabel", "Step Size:", 348, 96, 100);
    stepMinusField = field("stepMinusField", 460, 28);
    stepPlusField = field("stepPlusField", 460, 61);
    stepSizeField = field("stepSizeField", 460, 94);
    stepMinusHzLabel = label("stepMinusHzLabel", "Hz", 552, 29, 23);
    stepPlusHzLabel = label("stepPlusHzLabel", "Hz", 552, 62, 23);
    stepSizeHzLabel = label("stepSizeHzLabel", "Hz", 552, 96, 23);
    fileWaitTimeLabel = label("fileWaitTimeLabel", "File wait time:", 348, 128, 100);
    fileWaitTimeSecLabel = label("fileWaitTimeSecLabel", "sec", 552, 130, 23);
    fileWaitTimeField = field("fileWaitTimeField", 460, 127);
    dataOffsetField = field("dataOffsetField", 426, 279);
    dataOffsetLabel = label("dataOffsetLabel", "Offset:", 348, 280, 55);

    // Tab order follows creation order over the focusable controls.
    QWidget *order[] = {
        halfKHzChannelsCheckBox, latField,          lonField,       maxZCountErrorField, zCountOffsetField,
        checkForUpdatesCheckBox, justMsg69CheckBox, minCountsField, autoSaveCheckBox,    showAllStationsInMapCheckBox,
        showCountsInMapCheckBox, stepMinusField,    stepPlusField,  stepSizeField,       fileWaitTimeField,
        dataOffsetField};
    // Links each pair of neighbours: the 16 controls give 15 links, from halfKHzChannelsCheckBox
    // to dataOffsetField. Labels are left out because they take no focus.
    for (std::size_t k = 1; k < std::size(order); ++k)
        setTabOrder(order[k - 1], order[k]);
}

// Mirrors setFields() and returns the raw text. Parsing and clamping happen only in store().
PreferencesFields PreferencesWindow::fields() const
{
    PreferencesFields f;
    f.lat = latField->text();
    f.lon = lonField->text();
    f.maxZCountError = maxZCountErrorField->text();
    f.zCountOffset = zCountOffsetField->text();
    f.minCounts = minCountsField->text();
    f.halfKHzChannels = halfKHzChannelsCheckBox->isChecked();
    f.checkForUpdates = checkForUpdatesCheckBox->isChecked();
    f.justMsg69 = justMsg69CheckBox->isChecked();
    f.autoSave = autoSaveCheckBox->isChecked();
    f.showAllStationsInMap = showAllStationsInMapCheckBox->isChecked();
    f.showCountsInMap = showCountsInMapCheckBox->isChecked();
    f.stepMinus = stepMinusField->text();
    f.stepPlus = stepPlusField->text();
    f.stepSize = stepSizeField->text();
    f.fileWaitTime = fileWaitTimeField->text();
    f.dataOffset = dataOffsetField->text();
    return f;
}

void PreferencesWindow::setFields(const PreferencesFields &f)
{
    latField->setText(f.lat);
    lonField->setText(f.lon);
    maxZCountErrorField->setText(f.maxZCountError);
    zCountOffsetField->setText(f.zCountOffset);
    minCountsField->setText(f.minCounts);
    halfKHzChannelsCheckBox->setChecked(f.halfKHzChannels);
    checkForUpdatesCheckBox->setChecked(f.checkForUpdates);
    justMsg69CheckBox->setChecked(f.justMsg69);
    autoSaveCheckBox->setChecked(f.autoSave);
    showAllStationsInMapCheckBox->setChecked(f.showAllStationsInMap);
    showCountsInMapCheckBox->setChecked(f.showCountsInMap);
    stepMinusField->setText(f.stepMinus);
    stepPlusField->setText(f.stepPlus);
    stepSizeField->setText(f.stepSize);
    fileWaitTimeField->setText(f.fileWaitTime);
    dataOffsetField->setText(f.dataOffset);
}

void PreferencesWindow::enableMenuItems()
{
    // A missing menu item is skipped.
    if (QAction *item = MainMenuBar::instance().item(MenuCommand::EditPreferences))
        item->setEnabled(false);
}

// The data offset comes from the session, not from the record, and store() writes it back there.
void PreferencesWindow::onOpen() { setFields(PreferencesLogic::fill(m_ctx.prefs, m_ctx.session.dataOffset)); }

bool PreferencesWindow::onCancelClose()
{
    // The lambda runs inside store() after all fields are stored, so the library gets the new step
    // limits and size.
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
        // Set before storing, so a second close event (for example, during Quit) does not store
        // again, even if the first store failed.
        m_stored = true;
        runGuarded([this] { onCancelClose(); });
    }
    // Accepted in every case: the window always closes once the values are stored or the error is
    // reported.
    event->accept();
}
