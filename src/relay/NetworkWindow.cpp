/*
 * Shows the program's relay in a window: it builds the entry fields, status labels and buttons,
 * then follows the relay's signals so each label and both buttons mirror what the relay holds.
 * Start hands the field texts as they are at that moment to the relay, and Stop asks it to stop.
 * The one open instance lives in g_network, and the destructor forgets it and cuts the signal
 * links while the relay keeps running. Closing stores the fields in the preferences, and opening
 * reads them back unless the relay is busy, in which case its own fields are shown.
 */
#include "relay/NetworkWindow.h"

#include "model/DefaultPorts.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"
#include "model/Session.h"
#include "relay/NetworkRelayTexts.h"
#include "ui/FittedLabel.h"
#include "ui/MainMenuBar.h"
#include "ui/SingleWindow.h"
#include "ui/WidgetMaker.h"
#include "ui/WindowFlags.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace Texts = NetworkRelayTexts;

namespace {
// The one open window: showWindow fills it and the destructor clears it.
SingleWindow<NetworkWindow> g_network;

// A receiver address on the local network, until the user enters the real one.
const QString kDefaultReceiverAddress = QStringLiteral("192.168.1.100");

// QLabel::font returns a copy, so the changed font must be set back to take effect.
void setBold(QLabel *label, bool bold)
{
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
}
} // namespace

NetworkWindow *NetworkWindow::showWindow(const AppContext &ctx, SdrDxRelay &relay)
{
    return g_network.show([&] { return new NetworkWindow(ctx, relay); });
}

NetworkWindow *NetworkWindow::existing() { return g_network.existing(); }

NetworkWindow::NetworkWindow(const AppContext &ctx, SdrDxRelay &relay)
    : QMainWindow(nullptr, kWindowFrame), m_ctx(ctx), m_relay(&relay)
{
    setObjectName(QStringLiteral("NetworkWindow"));
    // Closing deletes the window, and its destructor then removes it from g_network.
    setAttribute(Qt::WA_DeleteOnClose);
    MainMenuBar::instance().installOn(this);
    setWindowTitle(QStringLiteral("Network Interface"));
    setMinimumSize(64, 64);
    createControls();
    // The order matters here: bindRelay and showFields write into widgets that createControls has
    // just made.
    bindRelay();
    // A relay that runs (or asks SdrDx) shows the fields it was started with.
    const bool busy = m_relay->state() != SdrDxRelay::State::Idle;
    showFields(busy ? m_relay->fields() : Texts::openingFields(m_ctx.prefs, kDefaultReceiverAddress));
}

NetworkWindow::~NetworkWindow()
{
    g_network.forget(this);
    // The relay goes on without its view.
    m_relay->disconnect(this);
}

void NetworkWindow::createControls()
{
    auto *content = new QWidget(this);
    setCentralWidget(content);
    const WidgetMaker make(content);
    make.label("receiverAddressCaption", QStringLiteral("SDR TCP IP Address:"), 20, 24, 133, 20);
    receiverAddressField = make.lineEdit("receiverAddressField", kDefaultReceiverAddress, 215, 23, 177, 22);
    make.label("receiverPortCaption", QStringLiteral("SDR TCP Port:"), 20, 56, 100, 20);
    receiverPortField = make.lineEdit("receiverPortField", QString::number(DefaultPorts::kReceiver), 215, 55, 80, 22);
    make.label("sdrDxControlPortCaption", QStringLiteral("SdrDx SDR TCP Port"), 20, 89, 142, 20);
    sdrDxControlPortField = make.lineEdit("sdrDxControlPortField", QString::number(DefaultPorts::kSdrDxSdr), 215, 88, 80, 22);
    make.label("sdrDxIpcPortCaption", QStringLiteral("SdrDx IPC TCP Port:"), 20, 116, 149, 20);
    sdrDxIpcPortField = make.lineEdit("sdrDxIpcPortField", QString::number(DefaultPorts::kSdrDxIpc), 215, 120, 80, 22);
    // The status labels show the relay's lines (bindRelay).
    sampleRateLabel = make.fittedLabel("sampleRateLabel", QString(), 389, 56, 191, 20);
    centreFreqLabel = make.fittedLabel("centreFreqLabel", QString(), 389, 89, 191, 20);
    startButton = make.button("startButton", QStringLiteral("Start"), 20, 148, 80, 20);
    stopButton = make.button("stopButton", QStringLiteral("Stop"), 132, 148, 80, 20);
    // The three lines that can say why a run ended, and when, reach across the window (and
    // follow its width): a socket's error in the system's words and the date do not fit the
    // width of a status.  Each takes two lines where one is too short (the system's words in
    // German), so that when the run ended is never cut.
    udpSocketLabel = make.fittedLabel("udpSocketLabel", QString(), 20, 180, 560, 32, true);
    receiverLabel = make.fittedLabel("receiverLabel", QString(), 20, 212, 560, 32, true);
    sdrDxLabel = make.fittedLabel("sdrDxLabel", QString(), 20, 244, 560, 32, true);
    tcpTrafficLabel = make.fittedLabel("tcpTrafficLabel", QString(), 20, 276, 100, 20);
    udpTrafficLabel = make.fittedLabel("udpTrafficLabel", QString(), 20, 308, 100, 20);
    gatheredLabel = make.fittedLabel("gatheredLabel", QString(), 20, 340, 452, 20);
    droppedLabel = make.fittedLabel("droppedLabel", QString(), 140, 308, 267, 20);
    // The menu bar's height is added so the content area stays 400 pixels high below it.
    resize(600, 400 + (menuWidget() ? menuWidget()->sizeHint().height() : 0));

    // The window is the context of these connections, so they end when it is deleted.
    connect(startButton, &QPushButton::clicked, this, [this] { startPressed(); });
    connect(stopButton, &QPushButton::clicked, this, [this] { stopPressed(); });
}

void NetworkWindow::bindRelay()
{
    // The signal's text and weight are ignored: showLine reads both back from the relay, so a
    // label always matches what the relay stored.
    connect(m_relay, &SdrDxRelay::statusChanged, this,
            [this](SdrDxRelay::Line line, const QString &, SdrDxRelay::Weight) { showLine(line); });
    connect(m_relay, &SdrDxRelay::weightChanged, this,
            [this](SdrDxRelay::Line line, SdrDxRelay::Weight) { showLine(line); });
    connect(m_relay, &SdrDxRelay::stateChanged, this, [this] { showState(); });
    Prompts &prompts = m_ctx.prompts;
    // The captured reference points into m_ctx, a member, and the connection's context is the
    // window, so the lambda is never called after the window is gone.
    connect(m_relay, &SdrDxRelay::refused, this, [&prompts](const QString &message) { prompts.message(message); });
    // Fills every line once, so a window opened during a run shows the current texts, not the
    // empty labels.
    for (int line = 0; line < SdrDxRelay::kLineCount; ++line)
        showLine(SdrDxRelay::Line(line));
    showState();
}

void NetworkWindow::showLine(SdrDxRelay::Line line)
{
    FittedLabel *label = labelOf(line);
    setBold(label, m_relay->lineBold(line));
    label->setFullText(m_relay->lineText(line));
}

void NetworkWindow::showState()
{
    const RelayRun::Buttons buttons = m_relay->buttons();
    startButton->setEnabled(buttons.start);
    stopButton->setEnabled(buttons.stop);
}

FittedLabel *NetworkWindow::labelOf(SdrDxRelay::Line line) const
{
    switch (line) {
    case SdrDxRelay::Line::UdpSocket: return udpSocketLabel;
    case SdrDxRelay::Line::Receiver: return receiverLabel;
    case SdrDxRelay::Line::SdrDx: return sdrDxLabel;
    case SdrDxRelay::Line::CentreFreq: return centreFreqLabel;
    case SdrDxRelay::Line::SampleRate: return sampleRateLabel;
    case SdrDxRelay::Line::Gathered: return gatheredLabel;
    case SdrDxRelay::Line::Dropped: return droppedLabel;
    case SdrDxRelay::Line::TcpTraffic: return tcpTrafficLabel;
    case SdrDxRelay::Line::UdpTraffic: return udpTrafficLabel;
    }
    // Only a value outside the listed enumerators gets here, and it falls back to a real label so
    // callers never get null.
    return gatheredLabel;
}

NetworkRelayTexts::Fields NetworkWindow::fields() const
{
    Texts::Fields f;
    f.ip = receiverAddressField->text();
    f.port = receiverPortField->text();
    f.sdrDxPortSdr = sdrDxControlPortField->text();
    f.sdrDxPortIpc = sdrDxIpcPortField->text();
    return f;
}

void NetworkWindow::showFields(const Texts::Fields &f)
{
    sdrDxControlPortField->setText(f.sdrDxPortSdr);
    receiverPortField->setText(f.port);
    receiverAddressField->setText(f.ip);
    sdrDxIpcPortField->setText(f.sdrDxPortIpc);
}

void NetworkWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The 40 pixels are the 20-pixel margin on each side. A 600-wide central widget gives 560, the
    // width createControls starts with. A 200-wide one gives 160, which is raised to 209.
    const int width = std::max(209, centralWidget()->width() - 40);
    // Only the three lines that can say why a run ended follow the width; the other labels keep
    // their sizes.
    for (FittedLabel *line : {udpSocketLabel, receiverLabel, sdrDxLabel})
        line->resize(width, line->height());
}

void NetworkWindow::closeEvent(QCloseEvent *event)
{
    // Closing is never refused; it keeps the fields for the next opening.
    Texts::storeFields(fields(), m_ctx.prefs);
    event->accept();
}

// The relay checks the ports and the decoder itself and may refuse through its refused signal.
void NetworkWindow::startPressed() { m_relay->start(fields()); }

void NetworkWindow::stopPressed() { m_relay->stop(); }
