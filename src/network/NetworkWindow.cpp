/*
 * Builds the Network Interface window and wires it to its SdrDxRelay. The constructor places
 * fixed-position labels, fields and buttons, loads the saved field texts, and connects the relay's
 * signals to the labels and buttons. Start hands the current field texts to the relay and Stop
 * stops it. Closing stores the fields, and the window then deletes itself.
 */
#include "network/NetworkWindow.h"

#include "app/AppObject.h"
#include "ui/MainMenuBar.h"
#include "model/Prompts.h"
#include "network/NetworkRelayTexts.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Texts = NetworkRelayTexts;

namespace {
// Set by instance() and cleared by the destructor, so existing() returns nullptr once the window
// has closed.
NetworkWindow *g_network = nullptr;

// A receiver address on the local network, until the user enters the real one.
const QString kDefaultReceiverAddress = QStringLiteral("192.168.1.100");

void setBold(QLabel *label, bool bold)
{
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
}
} // namespace

NetworkWindow *NetworkWindow::instance()
{
    // Creates the window without showing it; showWindow shows it.
    if (!g_network)
        g_network = new NetworkWindow;
    return g_network;
}

NetworkWindow *NetworkWindow::existing() { return g_network; }

NetworkWindow *NetworkWindow::showWindow()
{
    NetworkWindow *w = instance();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

NetworkWindow::NetworkWindow()
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                               | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("NetworkWindow"));
    // Deleting on close runs the destructor, which forgets the instance, so the next instance()
    // builds a fresh window with its fields reloaded.
    setAttribute(Qt::WA_DeleteOnClose);
    // Layout installs the menu bar first so the resize in CreateControls can add its height.
    // CreateControls must precede Event_Open, which writes into the fields it creates.
    Layout();
    CreateControls();
    Event_Open();
}

NetworkWindow::~NetworkWindow()
{
    // Cleared only when this window is the recorded instance.
    if (g_network == this)
        g_network = nullptr;
}

void NetworkWindow::Layout()
{
    MainMenuBar::instance().installOn(this);
    setWindowTitle(QStringLiteral("Network Interface"));
    setMinimumSize(64, 64);
}

void NetworkWindow::CreateControls()
{
    auto *content = new QWidget(this);
    setCentralWidget(content);
    // Each helper creates a child of the central widget, names it after its member and places it
    // at fixed pixel coordinates.
    auto label = [content](QLabel *&l, const char *name, const QString &text, int x, int y, int w, int h) {
        l = new QLabel(text, content);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(x, y, w, h);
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
    label(Label1, "Label1", QStringLiteral("SDR TCP IP Address:"), 20, 24, 133, 20);
    field(TextFieldIP, "TextFieldIP", kDefaultReceiverAddress, 215, 23, 177, 22);
    label(Label2, "Label2", QStringLiteral("SDR TCP Port:"), 20, 56, 100, 20);
    field(TextFieldPort, "TextFieldPort", QStringLiteral("50000"), 215, 55, 80, 22);
    label(Label8, "Label8", QStringLiteral("SdrDx SDR TCP Port"), 20, 89, 142, 20);
    field(TextFieldSdrDxPortSDR, "TextFieldSdrDxPortSDR", QStringLiteral("50001"), 215, 88, 80, 22);
    label(Label3, "Label3", QStringLiteral("SdrDx IPC TCP Port:"), 20, 116, 149, 20);
    field(TextFieldSdrDxPortIPC, "TextFieldSdrDxPortIPC", QStringLiteral("58085"), 215, 120, 80, 22);
    label(LabelSampleRate, "LabelSampleRate", QStringLiteral("Sample Rate:"), 389, 56, 191, 20);
    label(LabelCenterFreq, "LabelCenterFreq", QStringLiteral("Center Freq:"), 389, 89, 191, 20);
    button(PushButtonStart, "PushButtonStart", QStringLiteral("Start"), 20, 148, 80, 20);
    button(PushButtonStop, "PushButtonStop", QStringLiteral("Stop"), 132, 148, 80, 20);
    // Stop stays disabled until the relay reports the Relaying state.
    PushButtonStop->setEnabled(false);
    label(LabelBoundUDP, "LabelBoundUDP", QStringLiteral("UDP Not Bound"), 20, 180, 387, 20);
    label(LabelConnectedToSDR, "LabelConnectedToSDR", QStringLiteral("Not Connected to SDR"), 20, 212, 319, 20);
    label(LabelSdrDxConnected, "LabelSdrDxConnected", QStringLiteral("SdrDx Not Connected"), 20, 244, 209, 20);
    label(LabelTrafficTCP, "LabelTrafficTCP", QStringLiteral("TCP Traffic"), 20, 276, 100, 20);
    label(LabelTrafficUDP, "LabelTrafficUDP", QStringLiteral("UDP Traffic"), 20, 308, 100, 20);
    label(Label9, "Label9", QStringLiteral("-"), 20, 340, 452, 20);
    // Starts empty and sits to the right of the UDP traffic label on the same row.
    label(LabelDropped, "LabelDropped", QString(), 140, 308, 267, 20);
    // Adds the menu bar's height, when the window has one, so the content area keeps its 400
    // pixels.
    resize(600, 400 + (menuWidget() ? menuWidget()->sizeHint().height() : 0));

    connect(PushButtonStart, &QPushButton::clicked, this, [this] { PushButtonStart_Action(); });
    connect(PushButtonStop, &QPushButton::clicked, this, [this] { PushButtonStop_Action(); });

    m_relay = new SdrDxRelay(this);
    // Gives 0 when no application object exists.
    m_relay->setHalfKHzSource([] { return AppObject::exists() ? int32_t(App().Use500HzSteps) : 0; });
    connect(m_relay, &SdrDxRelay::statusChanged, this,
            [this](SdrDxRelay::Line line, const QString &text, SdrDxRelay::Weight weight) {
                QLabel *label = labelOf(line);
                label->setText(text);
                // Unchanged keeps whatever weight the label already has.
                if (weight != SdrDxRelay::Weight::Unchanged)
                    setBold(label, weight == SdrDxRelay::Weight::Bold);
            });
    connect(m_relay, &SdrDxRelay::weightChanged, this, [this](SdrDxRelay::Line line, SdrDxRelay::Weight weight) {
        if (weight != SdrDxRelay::Weight::Unchanged)
            setBold(labelOf(line), weight == SdrDxRelay::Weight::Bold);
    });
    connect(m_relay, &SdrDxRelay::stateChanged, this, [this](SdrDxRelay::State state) {
        // Start stays enabled while Idle or Asking, so it can be pressed again while waiting for
        // SdrDx; Stop is usable only while Relaying.
        PushButtonStart->setEnabled(state != SdrDxRelay::State::Relaying);
        PushButtonStop->setEnabled(state == SdrDxRelay::State::Relaying);
    });
    connect(m_relay, &SdrDxRelay::refused, this, [](const QString &message) { Prompts::instance().message(message); });
    connect(m_relay, &SdrDxRelay::ticked, this, [] {
        // Each status tick writes the local clock into the session's current timestamp.
        if (AppObject::exists())
            App().session().currentTimeStamp = Texts::localClockSeconds1904();
    });
}

QLabel *NetworkWindow::labelOf(SdrDxRelay::Line line) const
{
    switch (line) {
    case SdrDxRelay::Line::UdpSocket:
        return LabelBoundUDP;
    case SdrDxRelay::Line::Receiver:
        return LabelConnectedToSDR;
    case SdrDxRelay::Line::SdrDx:
        return LabelSdrDxConnected;
    case SdrDxRelay::Line::CentreFreq:
        return LabelCenterFreq;
    case SdrDxRelay::Line::SampleRate:
        return LabelSampleRate;
    case SdrDxRelay::Line::Gathered:
        return Label9;
    case SdrDxRelay::Line::Dropped:
        return LabelDropped;
    case SdrDxRelay::Line::TcpTraffic:
        return LabelTrafficTCP;
    case SdrDxRelay::Line::UdpTraffic:
        return LabelTrafficUDP;
    }
    // Reached only for a value outside the listed lines.
    return Label9;
}

// Copies the four field texts unchanged; the relay's start() checks them.
NetworkRelayTexts::Fields NetworkWindow::fields() const
{
    Texts::Fields f;
    f.ip = TextFieldIP->text();
    f.port = TextFieldPort->text();
    f.sdrDxPortSdr = TextFieldSdrDxPortSDR->text();
    f.sdrDxPortIpc = TextFieldSdrDxPortIPC->text();
    return f;
}

void NetworkWindow::Event_Open()
{
    // Without an application object the fields keep their built-in defaults.
    if (!AppObject::exists())
        return;
    // Event_Open writes three fields; the IPC port field keeps 58085.
    const Texts::Fields f = Texts::openingFields(App(), kDefaultReceiverAddress);
    TextFieldSdrDxPortSDR->setText(f.sdrDxPortSdr);
    TextFieldPort->setText(f.port);
    TextFieldIP->setText(f.ip);
}

bool NetworkWindow::Event_CancelClose()
{
    if (AppObject::exists())
        Texts::storeFields(fields(), App());
    // Always false, so a close is never cancelled; the fields are stored before the window goes.
    return false;
}

void NetworkWindow::closeEvent(QCloseEvent *event)
{
    // A true result would keep the window open.
    if (Event_CancelClose())
        event->ignore();
    else
        event->accept();
}

// The relay may refuse the ports; a refusal reaches the message box through the refused signal.
void NetworkWindow::PushButtonStart_Action() { m_relay->start(fields()); }

void NetworkWindow::PushButtonStop_Action() { m_relay->stop(); }
