#include "sdr/SdrWindow.h"

#include "ui/MainMenuBar.h"
#include "sdr/SdrController.h"
#include "sdr/SpectrumPainter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {
SdrWindow *g_sdr = nullptr;

// The spectrum canvas: paints the controller's last fetched bins, fetches nothing.
class SpectrumCanvas : public QWidget {
public:
    SpectrumCanvas(const SdrController &controller, QWidget *parent) : QWidget(parent), m_controller(controller)
    {
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const auto &bins = m_controller.spectrum();
        SpectrumPainter::paint(p, bins.data(), int(bins.size()), width(), height());
    }

private:
    const SdrController &m_controller;
};
} // namespace

SdrWindow *SdrWindow::showWindow(BeaconCore &core, PreferencesRecord &prefs, std::function<void()> autoSave,
                                 const SdrController::Periods &periods)
{
    if (!g_sdr)
        g_sdr = new SdrWindow(core, prefs, std::move(autoSave), periods);
    g_sdr->show();
    g_sdr->raise();
    g_sdr->activateWindow();
    return g_sdr;
}

SdrWindow *SdrWindow::existing() { return g_sdr; }

SdrWindow::SdrWindow(BeaconCore &core, PreferencesRecord &prefs, std::function<void()> autoSave,
                     const SdrController::Periods &periods)
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SdrWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("SDR Interface"));
    MainMenuBar::instance().installOn(this);
    m_controller = new SdrController(core, prefs, std::move(autoSave), this, periods);
    CreateControls();
    Bind();
    Event_Open();
}

SdrWindow::~SdrWindow()
{
    if (g_sdr == this)
        g_sdr = nullptr;
}

void SdrWindow::CreateControls()
{
    auto *content = new QWidget(this);
    setCentralWidget(content);
    auto label = [content](QLabel *&l, const char *name, const QString &text, int x, int y, int w, int h) {
        l = new QLabel(text, content);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(x, y, w, h);
    };
    auto caption = [&label](const char *name, const QString &text, int x, int y, int w, int h) {
        QLabel *l = nullptr;
        label(l, name, text, x, y, w, h);
    };
    auto field = [content](QLineEdit *&f, const char *name, const QString &text, int x, int y, int w, int h) {
        f = new QLineEdit(text, content);
        f->setObjectName(QString::fromLatin1(name));
        f->setGeometry(x, y, w, h);
    };
    auto button = [content](QPushButton *&b, const char *name, const QString &text, int x, int y, int w, int h) {
        b = new QPushButton(text, content);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, y, w, h);
    };

    field(addressTextField, "addressTextField", QStringLiteral("127.0.0.1"), 20, 14, 172, 22);
    field(portTextField, "portTextField", QStringLiteral("50000"), 204, 14, 80, 22);
    label(statusLabel, "statusLabel", QStringLiteral("Not Connected"), 519, 15, 174, 20);
    button(connectPushButton, "connectPushButton", QStringLiteral("Connect"), 309, 15, 80, 20);
    button(disconnectPushButton, "disconnectPushButton", QStringLiteral("Disconnect"), 409, 15, 87, 20);
    button(runPushButton, "runPushButton", QStringLiteral("Run"), 20, 94, 80, 20);
    button(stopPushButton, "stopPushButton", QStringLiteral("Stop"), 154, 94, 80, 20);
    label(interfaceLabel, "interfaceLabel", QStringLiteral("Interface: UNKNOWN"), 20, 47, 512, 20);
    sampleRatePopupMenu = new QComboBox(content);
    sampleRatePopupMenu->setObjectName(QStringLiteral("sampleRatePopupMenu"));
    sampleRatePopupMenu->setGeometry(641, 47, 163, 20);
    label(maxValueLabel, "maxValueLabel", QStringLiteral("Untitled"), 309, 94, 268, 20);
    caption("Label2", QStringLiteral("Sample Rate:"), 544, 49, 100, 20);
    field(rfGainTextField, "rfGainTextField", QString(), 20, 138, 80, 22);
    field(ifGainTextField, "ifGainTextField", QString(), 20, 179, 80, 22);
    button(RfGainPushButton, "RfGainPushButton", QStringLiteral("Set RF Gain"), 121, 139, 113, 20);
    button(IfGainPushButton, "IfGainPushButton", QStringLiteral("Set IF Gain"), 121, 180, 113, 20);
    Canvas1 = new SpectrumCanvas(*m_controller, content);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(20, 213, SpectrumPainter::kWidth, SpectrumPainter::kHeight);
    button(PushButtonConnectSdrPlay, "PushButtonConnectSdrPlay", QStringLiteral("Connect SDRPlay"), 809, 15, 128, 20);
    label(LabelSdrPlayStatus, "LabelSdrPlayStatus", QStringLiteral("-"), 309, 71, 665, 20);
    button(PushButtonSdrPlayReInit, "PushButtonSdrPlayReInit", QStringLiteral("ReInit"), 884, 180, 80, 20);
    caption("Label1", QStringLiteral("GR Mode"), 296, 180, 70, 20);
    caption("Label3", QStringLiteral("LNA:"), 485, 180, 70, 20);
    caption("Label4", QStringLiteral("Gr:"), 680, 180, 70, 20);
    field(TextFieldSdrPlayGr, "TextFieldSdrPlayGr", QString(), 743, 179, 80, 22);
    field(TextFieldSdrPlayLNA, "TextFieldSdrPlayLNA", QString(), 537, 179, 80, 22);
    field(TextFieldSdrPlayGrMode, "TextFieldSdrPlayGrMode", QString(), 361, 179, 80, 22);
    label(LabelSdrPlayReInitErr, "LabelSdrPlayReInitErr", QStringLiteral("Untitled"), 986, 180, 58, 20);
    button(PushButtonSdrPlaySetAgc, "PushButtonSdrPlaySetAgc", QStringLiteral("Set AGC"), 884, 139, 80, 20);
    caption("SdrPlayAgcLna", QStringLiteral("LNA:"), 674, 144, 70, 20);
    caption("Label6", QStringLiteral("setpoint:"), 480, 147, 70, 20);
    caption("Label7", QStringLiteral("AGC:"), 296, 144, 70, 20);
    label(LabelSdrPlayAgcSetErr, "LabelSdrPlayAgcSetErr", QStringLiteral("Untitled"), 976, 139, 68, 20);
    field(TextFieldSdrPlayAgcLna, "TextFieldSdrPlayAgcLna", QStringLiteral("0"), 743, 138, 80, 22);
    field(TextFieldSdrPlayAgcSetpoint, "TextFieldSdrPlayAgcSetpoint", QStringLiteral("-30"), 544, 143, 80, 22);
    field(TextFieldSdrPlayAgc, "TextFieldSdrPlayAgc", QStringLiteral("1"), 361, 138, 80, 22);
    button(PushButtonRestart, "PushButtonRestart", QStringLiteral("Restart"), 641, 94, 80, 20);
    CheckBoxWatchdog = new QCheckBox(QStringLiteral("Watchdog"), content);
    CheckBoxWatchdog->setObjectName(QStringLiteral("CheckBoxWatchdog"));
    CheckBoxWatchdog->setGeometry(743, 94, 100, 20);
    label(LabelWatchdog, "LabelWatchdog", QStringLiteral("Untitled"), 855, 94, 189, 20);

    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    setFixedSize(1064, 525 + menuHeight);
}

void SdrWindow::Bind()
{
    SdrController *c = m_controller;
    connect(addressTextField, &QLineEdit::textChanged, c, &SdrController::setAddressText);
    connect(portTextField, &QLineEdit::textChanged, c, &SdrController::setPortText);
    connect(rfGainTextField, &QLineEdit::textChanged, c, &SdrController::setRfGainText);
    connect(ifGainTextField, &QLineEdit::textChanged, c, &SdrController::setIfGainText);
    connect(sampleRatePopupMenu, &QComboBox::currentIndexChanged, c, &SdrController::setSelectedRow);

    connect(connectPushButton, &QPushButton::clicked, c, [c] { c->connectPressed(); });
    connect(disconnectPushButton, &QPushButton::clicked, c, [c] { c->disconnectPressed(); });
    connect(runPushButton, &QPushButton::clicked, c, [c] { c->runPressed(); });
    connect(stopPushButton, &QPushButton::clicked, c, [c] { c->stopPressed(); });
    connect(RfGainPushButton, &QPushButton::clicked, c, [c] { c->rfGainPressed(); });
    connect(IfGainPushButton, &QPushButton::clicked, c, [c] { c->ifGainPressed(); });
    connect(PushButtonRestart, &QPushButton::clicked, c, [c] { c->restartPressed(); });
    connect(CheckBoxWatchdog, &QCheckBox::toggled, c, &SdrController::setWatchdogEnabled);
    connect(PushButtonConnectSdrPlay, &QPushButton::clicked, c, [c] { c->connectSdrPlayPressed(); });
    connect(PushButtonSdrPlayReInit, &QPushButton::clicked, c, [this] {
        m_controller->sdrPlayReInitPressed(TextFieldSdrPlayGrMode->text(), TextFieldSdrPlayLNA->text(),
                                           TextFieldSdrPlayGr->text());
    });
    connect(PushButtonSdrPlaySetAgc, &QPushButton::clicked, c, [this] {
        m_controller->sdrPlaySetAgcPressed(TextFieldSdrPlayAgc->text(), TextFieldSdrPlayAgcSetpoint->text(),
                                           TextFieldSdrPlayAgcLna->text());
    });

    connect(c, &SdrController::textsChanged, this, [this] { showTexts(); });
    connect(c, &SdrController::ratesChanged, this, [this] { showRates(); });
    connect(c, &SdrController::spectrumUpdated, Canvas1, [this] { Canvas1->update(); });
    showTexts();
}

void SdrWindow::Event_Open()
{
    const SdrController::Fields f = m_controller->openingFields();
    rfGainTextField->setText(f.rfGain);
    ifGainTextField->setText(f.ifGain);
    portTextField->setText(f.port);
    addressTextField->setText(f.address);
    // Ticking the box starts the watchdog, as a click would.
    CheckBoxWatchdog->setChecked(f.watchdog);
}

void SdrWindow::showTexts()
{
    const SdrController &c = *m_controller;
    statusLabel->setText(c.statusText());
    interfaceLabel->setText(c.interfaceText());
    maxValueLabel->setText(c.maxValueText());
    LabelSdrPlayStatus->setText(c.sdrPlayStatusText());
    LabelWatchdog->setText(c.watchdogText());
    LabelSdrPlayReInitErr->setText(c.reInitText());
    LabelSdrPlayAgcSetErr->setText(c.agcText());
    connectPushButton->setEnabled(c.buttonEnabled(SdrButton::Connect));
    disconnectPushButton->setEnabled(c.buttonEnabled(SdrButton::Disconnect));
    runPushButton->setEnabled(c.buttonEnabled(SdrButton::Run));
    stopPushButton->setEnabled(c.buttonEnabled(SdrButton::Stop));
}

void SdrWindow::showRates()
{
    const QSignalBlocker quiet(sampleRatePopupMenu);
    const QStringList rows = m_controller->rateRows();
    bool same = sampleRatePopupMenu->count() == rows.size();
    for (int i = 0; same && i < rows.size(); ++i)
        same = sampleRatePopupMenu->itemText(i) == rows[i];
    if (!same) {
        sampleRatePopupMenu->clear();
        sampleRatePopupMenu->addItems(rows);
    }
    sampleRatePopupMenu->setCurrentIndex(m_controller->selectedRow());
}

void SdrWindow::closeEvent(QCloseEvent *event)
{
    SdrController::Fields f;
    f.address = addressTextField->text();
    f.port = portTextField->text();
    f.rfGain = rfGainTextField->text();
    f.ifGain = ifGainTextField->text();
    f.watchdog = CheckBoxWatchdog->isChecked();
    m_controller->storeSettings(f);
    event->accept();
}
