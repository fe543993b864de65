/*
 * Builds the SDR Interface window over an SdrController and keeps it in step with it. The
 * constructor tells the controller a window opened, lays out fixed-size widgets, wires them to the
 * controller, then fills the fields from stored settings and the rate list. Edits and presses go
 * to the controller; its textsChanged, ratesChanged and spectrumUpdated signals redraw labels,
 * buttons, rates and the canvas. Closing stores the fields, and since the window deletes itself on
 * close, its destructor then cuts the controller's signals to it and reports the closed window.
 */
#include "sdr/SdrWindow.h"

#include "model/DefaultPorts.h"
#include "sdr/SdrController.h"
#include "sdr/SpectrumPainter.h"
#include "ui/FittedLabel.h"
#include "ui/MainMenuBar.h"
#include "ui/SingleWindow.h"
#include "ui/WidgetMaker.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {
// Holds the window that showWindow creates and existing returns; the destructor makes it forget
// the window.
SingleWindow<SdrWindow> g_sdr;

// The spectrum canvas: paints the controller's last fetched bins, fetches nothing.
class SpectrumCanvas : public QWidget {
public:
    SpectrumCanvas(const SdrController &controller, QWidget *parent) : QWidget(parent), m_controller(controller)
    {
        // Clicks and Tab never give the canvas keyboard focus.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // A reference, not a copy: the paint reads whatever bins the controller holds now,
        // bins.size() of them.
        const auto &bins = m_controller.spectrum();
        SpectrumPainter::paint(p, bins.data(), int(bins.size()), width(), height());
    }

private:
    const SdrController &m_controller;
};
} // namespace

SdrWindow *SdrWindow::showWindow(SdrController &controller)
{
    // The factory only builds a window when g_sdr calls it.
    return g_sdr.show([&] { return new SdrWindow(controller); });
}

SdrWindow *SdrWindow::existing() { return g_sdr.existing(); }

SdrWindow::SdrWindow(SdrController &controller)
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_controller(&controller)
{
    setObjectName(QStringLiteral("SdrWindow"));
    // Closing deletes the window, so the destructor runs and reports the close to the controller.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("SDR Interface"));
    MainMenuBar::instance().installOn(this);
    // Runs before any field is made, so the controller knows of the window before bind wires the
    // fields to it.
    m_controller->windowOpened();
    createControls();
    bind();
    // Runs after bind, so each setText here reaches the controller's setters through textChanged,
    // and ticking the box arms the watchdog through toggled.
    showStoredFields();
    showRates();
}

SdrWindow::~SdrWindow()
{
    // Forgotten first, so existing no longer returns a window being destroyed.
    g_sdr.forget(this);
    // The input goes on without its view: nothing it says reaches this window any more, and
    // it decides what a closed window means for its run.
    m_controller->disconnect(this);
    // Called after the disconnect, so any text the controller emits while handling the close
    // reaches no half-destroyed widget.
    m_controller->windowClosed();
}

void SdrWindow::createControls()
{
    auto *content = new QWidget(this);
    setCentralWidget(content);
    const WidgetMaker make(content);

    // The address default shows only until showStoredFields writes the stored one.
    addressTextField = make.lineEdit("addressTextField", QStringLiteral("127.0.0.1"), 20, 14, 172, 22);
    // Replaced by the stored port in showStoredFields, like the address.
    portTextField = make.lineEdit("portTextField", QString::number(DefaultPorts::kReceiver), 204, 14, 80, 22);
    // Two lines where one is too short for a message ("Error: 111 (Connection refused)").
    statusLabel = make.fittedLabel("statusLabel", QStringLiteral("Not Connected"), 519, 15, 174, 32, true);
    connectPushButton = make.button("connectPushButton", QStringLiteral("Connect"), 309, 15, 80, 20);
    disconnectPushButton = make.button("disconnectPushButton", QStringLiteral("Disconnect"), 409, 15, 87, 20);
    runPushButton = make.button("runPushButton", QStringLiteral("Run"), 20, 94, 80, 20);
    stopPushButton = make.button("stopPushButton", QStringLiteral("Stop"), 154, 94, 80, 20);
    interfaceLabel = make.fittedLabel("interfaceLabel", QStringLiteral("Interface: UNKNOWN"), 20, 47, 512, 20);
    sampleRateComboBox = new QComboBox(content);
    WidgetMaker::place(sampleRateComboBox, "sampleRateComboBox", 641, 47, 163, 20);
    maxValueLabel = make.fittedLabel("maxValueLabel", QStringLiteral("Untitled"), 309, 94, 268, 20);
    make.label("sampleRateCaption", QStringLiteral("Sample Rate:"), 544, 49, 100, 20);
    rfGainTextField = make.lineEdit("rfGainTextField", QString(), 20, 138, 80, 22);
    ifGainTextField = make.lineEdit("ifGainTextField", QString(), 20, 179, 80, 22);
    rfGainPushButton = make.button("rfGainPushButton", QStringLiteral("Set RF Gain"), 121, 139, 113, 20);
    ifGainPushButton = make.button("ifGainPushButton", QStringLiteral("Set IF Gain"), 121, 180, 113, 20);
    // Painted at SpectrumPainter's own size, so the painter and the widget agree on the canvas
    // area.
    spectrumCanvas = new SpectrumCanvas(*m_controller, content);
    WidgetMaker::place(spectrumCanvas, "spectrumCanvas", 20, 213, SpectrumPainter::kWidth, SpectrumPainter::kHeight);
    connectSdrPlayPushButton =
        make.button("connectSdrPlayPushButton", QStringLiteral("Connect SDRPlay"), 809, 15, 128, 20);
    sdrPlayStatusLabel = make.fittedLabel("sdrPlayStatusLabel", QStringLiteral("-"), 309, 71, 665, 20);
    sdrPlayReInitPushButton = make.button("sdrPlayReInitPushButton", QStringLiteral("ReInit"), 884, 180, 80, 20);
    make.label("sdrPlayGrModeCaption", QStringLiteral("GR Mode"), 296, 180, 70, 20);
    make.label("sdrPlayLnaCaption", QStringLiteral("LNA:"), 485, 180, 70, 20);
    make.label("sdrPlayGrCaption", QStringLiteral("Gr:"), 680, 180, 70, 20);
    sdrPlayGrTextField = make.lineEdit("sdrPlayGrTextField", QString(), 743, 179, 80, 22);
    sdrPlayLnaTextField = make.lineEdit("sdrPlayLnaTextField", QString(), 537, 179, 80, 22);
    sdrPlayGrModeTextField = make.lineEdit("sdrPlayGrModeTextField", QString(), 361, 179, 80, 22);
    // The two result labels reach the window's edge: "Out of range" fits.
    sdrPlayReInitErrorLabel = make.fittedLabel("sdrPlayReInitErrorLabel", QStringLiteral("Untitled"), 976, 180, 82, 20);
    sdrPlaySetAgcPushButton = make.button("sdrPlaySetAgcPushButton", QStringLiteral("Set AGC"), 884, 139, 80, 20);
    make.label("sdrPlayAgcLnaCaption", QStringLiteral("LNA:"), 674, 144, 70, 20);
    make.label("sdrPlayAgcSetpointCaption", QStringLiteral("setpoint:"), 480, 147, 70, 20);
    make.label("sdrPlayAgcCaption", QStringLiteral("AGC:"), 296, 144, 70, 20);
    sdrPlayAgcErrorLabel = make.fittedLabel("sdrPlayAgcErrorLabel", QStringLiteral("Untitled"), 976, 139, 82, 20);
    sdrPlayAgcLnaTextField = make.lineEdit("sdrPlayAgcLnaTextField", QStringLiteral("0"), 743, 138, 80, 22);
    sdrPlayAgcSetpointTextField = make.lineEdit("sdrPlayAgcSetpointTextField", QStringLiteral("-30"), 544, 143, 80, 22);
    sdrPlayAgcTextField = make.lineEdit("sdrPlayAgcTextField", QStringLiteral("1"), 361, 138, 80, 22);
    restartPushButton = make.button("restartPushButton", QStringLiteral("Restart"), 641, 94, 80, 20);
    watchdogCheckBox = make.checkBox("watchdogCheckBox", QStringLiteral("Watchdog"), 743, 94, 100, 20);
    // Passes true like statusLabel, so the label gets two lines.
    watchdogLabel = make.fittedLabel("watchdogLabel", QStringLiteral("Untitled"), 855, 94, 189, 40, true);

    // The menu bar was installed before createControls, so its height is known here and the
    // content keeps 525 pixels below it.
    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    setFixedSize(1064, 525 + menuHeight);
}

void SdrWindow::bind()
{
    SdrController *c = m_controller;
    connect(addressTextField, &QLineEdit::textChanged, c, &SdrController::setAddressText);
    connect(portTextField, &QLineEdit::textChanged, c, &SdrController::setPortText);
    connect(rfGainTextField, &QLineEdit::textChanged, c, &SdrController::setRfGainText);
    connect(ifGainTextField, &QLineEdit::textChanged, c, &SdrController::setIfGainText);
    // showRates blocks this combo box's signals, so only the user's choice of a row reaches
    // setSelectedRow.
    connect(sampleRateComboBox, &QComboBox::currentIndexChanged, c, &SdrController::setSelectedRow);

    // The lambdas drop clicked's checked flag, since the press handlers take no argument.
    connect(connectPushButton, &QPushButton::clicked, c, [c] { c->connectPressed(); });
    connect(disconnectPushButton, &QPushButton::clicked, c, [c] { c->disconnectPressed(); });
    connect(runPushButton, &QPushButton::clicked, c, [c] { c->runPressed(); });
    connect(stopPushButton, &QPushButton::clicked, c, [c] { c->stopPressed(); });
    connect(rfGainPushButton, &QPushButton::clicked, c, [c] { c->rfGainPressed(); });
    connect(ifGainPushButton, &QPushButton::clicked, c, [c] { c->ifGainPressed(); });
    connect(restartPushButton, &QPushButton::clicked, c, [c] { c->restartPressed(); });
    // toggled also fires for setChecked calls that are not blocked; showStoredFields relies on
    // that, showWatchdogBox blocks it.
    connect(watchdogCheckBox, &QCheckBox::toggled, c, &SdrController::setWatchdogEnabled);
    connect(connectSdrPlayPushButton, &QPushButton::clicked, c, [c] { c->connectSdrPlayPressed(); });
    // Reads the three fields at the moment of the press, not when the connection was made.
    connect(sdrPlayReInitPushButton, &QPushButton::clicked, c, [this] {
        m_controller->sdrPlayReInitPressed(sdrPlayGrModeTextField->text(), sdrPlayLnaTextField->text(),
                                           sdrPlayGrTextField->text());
    });
    connect(sdrPlaySetAgcPushButton, &QPushButton::clicked, c, [this] {
        m_controller->sdrPlaySetAgcPressed(sdrPlayAgcTextField->text(), sdrPlayAgcSetpointTextField->text(),
                                           sdrPlayAgcLnaTextField->text());
    });

    // These connections have this window as their context, so the destructor's disconnect cuts
    // them.
    connect(c, &SdrController::textsChanged, this, [this] { showTexts(); });
    connect(c, &SdrController::ratesChanged, this, [this] { showRates(); });
    // update schedules a repaint rather than painting at once.
    connect(c, &SdrController::spectrumUpdated, spectrumCanvas, [this] { spectrumCanvas->update(); });
    // The first display, before the controller emits anything.
    showTexts();
}

void SdrWindow::showStoredFields()
{
    const SdrController::Fields f = m_controller->openingFields();
    rfGainTextField->setText(f.rfGain);
    ifGainTextField->setText(f.ifGain);
    portTextField->setText(f.port);
    addressTextField->setText(f.address);
    // Ticking the box arms the watchdog, as a click would; an input that went on without a
    // window (a run, a watchdog still watching) keeps its own.
    if (m_controller->isLive())
        showWatchdogBox();
    else
        watchdogCheckBox->setChecked(f.watchdog);
}

void SdrWindow::showTexts()
{
    const SdrController &c = *m_controller;
    statusLabel->setFullText(c.statusText());
    interfaceLabel->setFullText(c.interfaceText());
    maxValueLabel->setFullText(c.maxValueText());
    sdrPlayStatusLabel->setFullText(c.sdrPlayStatusText());
    watchdogLabel->setFullText(c.watchdogText());
    sdrPlayReInitErrorLabel->setFullText(c.reInitText());
    sdrPlayAgcErrorLabel->setFullText(c.agcText());
    // Called on every text change, so the box follows the controller when it disarms the watchdog
    // itself.
    showWatchdogBox();
    connectPushButton->setEnabled(c.buttonEnabled(SdrButton::Connect));
    disconnectPushButton->setEnabled(c.buttonEnabled(SdrButton::Disconnect));
    runPushButton->setEnabled(c.buttonEnabled(SdrButton::Run));
    stopPushButton->setEnabled(c.buttonEnabled(SdrButton::Stop));
}

void SdrWindow::showWatchdogBox()
{
    // The box shows whether the watchdog is armed (Quit, a window closed idle disarm it);
    // only the user's click tells the controller.
    const QSignalBlocker quiet(watchdogCheckBox);
    // Blocked, so showing the state does not send it back to the controller as a click.
    watchdogCheckBox->setChecked(m_controller->state().watchdog);
}

void SdrWindow::showRates()
{
    const QSignalBlocker quiet(sampleRateComboBox);
    const QStringList rows = m_controller->rateRows();
    // The list is rebuilt only when it differs: three equal rows keep their items, and only the
    // current index is set below.
    bool same = sampleRateComboBox->count() == rows.size();
    for (int i = 0; same && i < rows.size(); ++i)
        same = sampleRateComboBox->itemText(i) == rows[i];
    if (!same) {
        // Clearing moves the current index to -1; the blocker keeps that from reaching the
        // controller.
        sampleRateComboBox->clear();
        sampleRateComboBox->addItems(rows);
    }
    // The controller's row is shown whether or not the list was rebuilt.
    sampleRateComboBox->setCurrentIndex(m_controller->selectedRow());
}

void SdrWindow::closeEvent(QCloseEvent *event)
{
    SdrController::Fields f;
    f.address = addressTextField->text();
    f.port = portTextField->text();
    f.rfGain = rfGainTextField->text();
    f.ifGain = ifGainTextField->text();
    // Stores the box as it stands; showWatchdogBox keeps it in step with the armed state.
    f.watchdog = watchdogCheckBox->isChecked();
    m_controller->storeSettings(f);
    // Accepting lets the close go on, and the window is then deleted.
    event->accept();
}
