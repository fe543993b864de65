#include "audioinput/AudioInputWindow.h"

#include "app/AppObject.h"
#include "ui/MainMenuBar.h"
#include "ui/UnhandledError.h"
#include "audioinput/AudioInputController.h"
#include "engine/BeaconCore.h"
#include "model/Prompts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
AudioInputWindow *g_audioInput = nullptr;

constexpr int kWidth = 548;
constexpr int kHeight = 425;

void setTextKeepingCursor(QLineEdit *field, const QString &text)
{
    if (field->text() != text) {
        const QSignalBlocker block(field);
        field->setText(text);
    }
}
} // namespace

AudioInputWindow *AudioInputWindow::instance()
{
    if (!g_audioInput)
        g_audioInput = new AudioInputWindow;
    return g_audioInput;
}

AudioInputWindow *AudioInputWindow::existing() { return g_audioInput; }

AudioInputWindow *AudioInputWindow::showWindow()
{
    AudioInputWindow *w = instance();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

AudioInputWindow::AudioInputWindow()
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                               | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint),
      m_controller(std::make_unique<AudioInputController>(BeaconCore::instance(), App(), App().session().defaultSoundInputDevice,
                                                          Prompts::instance()))
{
    setObjectName(QStringLiteral("AudioInputWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    MainMenuBar::instance().installOn(this);
    setWindowTitle(QStringLiteral("Audio Input Configuration"));
    setMinimumSize(64, 64);
    CreateControls();

    AudioInputController &c = *m_controller;
    connect(&c, &AudioInputController::popupChanged, this, &AudioInputWindow::showPopup);
    connect(&c, &AudioInputController::fieldsChanged, this, &AudioInputWindow::showFields);
    connect(&c, &AudioInputController::rowsChanged, this, &AudioInputWindow::showRows);
    connect(&c, &AudioInputController::runningChanged, this, &AudioInputWindow::showRunning);
    connect(&c, &AudioInputController::levelChanged, ProgressBar1, &QProgressBar::setValue);
    connect(&c, &AudioInputController::overrunChanged, LabelAudioOverrun, &QLabel::setVisible);

    // The overrun label is bold from the opening on, whatever the opening reaches.
    QFont bold = LabelAudioOverrun->font();
    bold.setBold(true);
    LabelAudioOverrun->setFont(bold);
    runGuarded([&c] { c.open(); });
}

AudioInputWindow::~AudioInputWindow()
{
    if (g_audioInput == this)
        g_audioInput = nullptr;
}

void AudioInputWindow::CreateControls()
{
    auto *content = new QWidget(this);
    setCentralWidget(content);
    auto place = [](QWidget *w, const char *name, int x, int y, int width, int height) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(x, y, width, height);
    };
    auto label = [&](QLabel *&l, const char *name, const QString &text, int x, int y, int w, int h) {
        l = new QLabel(text, content);
        l->setTextFormat(Qt::PlainText);
        place(l, name, x, y, w, h);
    };
    auto field = [&](QLineEdit *&f, const char *name, int x, int y, int w, int h) {
        f = new QLineEdit(content);
        place(f, name, x, y, w, h);
    };
    auto button = [&](QPushButton *&b, const char *name, const QString &text, int x, int y) {
        b = new QPushButton(text, content);
        place(b, name, x, y, 80, 20);
    };

    PopupMenuSource = new QComboBox(content);
    place(PopupMenuSource, "PopupMenuSource", 141, 13, 271, 20);
    label(Label1, "Label1", QStringLiteral("Audio source:"), 20, 14, 100, 20);
    label(LabelAudioOverrun, "LabelAudioOverrun", QStringLiteral("AUDIO OVERRUN"), 424, 14, 112, 20);
    QPalette red = LabelAudioOverrun->palette();
    red.setColor(QPalette::WindowText, QColor(255, 8, 15));
    LabelAudioOverrun->setPalette(red);
    LabelAudioOverrun->setAutoFillBackground(false);
    LabelAudioOverrun->hide();
    label(Label2, "Label2", QStringLiteral("Tuned Frequency:"), 20, 45, 109, 20);
    field(TextFieldTunedFreq, "TextFieldTunedFreq", 141, 44, 80, 22);
    label(Label4, "Label4", QStringLiteral("kHz"), 233, 45, 100, 20);
    CheckBoxUseSdrDx = new QCheckBox(QStringLiteral("Use SrdDx"), content);
    place(CheckBoxUseSdrDx, "CheckBoxUseSdrDx", 325, 45, 99, 20);
    field(TextFieldSdrDxPort, "TextFieldSdrDxPort", 448, 44, 80, 22);
    label(Label3, "Label3", QStringLiteral("Bandwidth:"), 20, 77, 100, 20);
    field(TextFieldBandwidth, "TextFieldBandwidth", 141, 77, 80, 22);
    label(Label5, "Label5", QStringLiteral("kHz"), 233, 77, 100, 20);
    CheckBox500HzSteps = new QCheckBox(QStringLiteral("0.5 kHz Steps"), content);
    place(CheckBox500HzSteps, "CheckBox500HzSteps", 325, 77, 111, 20);
    button(PushButtonStart, "PushButtonStart", QStringLiteral("Start"), 20, 131);
    button(PushButtonStop, "PushButtonStop", QStringLiteral("Stop"), 141, 131);
    button(PushButton1, "PushButton1", QStringLiteral("Reset"), 413, 131);
    label(Label6, "Label6", QStringLiteral("Volume:"), 20, 162, 54, 20);
    ProgressBar1 = new QProgressBar(content);
    place(ProgressBar1, "ProgressBar1", 95, 162, 317, 20);
    ProgressBar1->setRange(0, 32768);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Listbox1 = new QListWidget(content);
    place(Listbox1, "Listbox1", 20, 205, 508, 200);
    Listbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Listbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resize(kWidth, kHeight + (menuWidget() ? menuWidget()->sizeHint().height() : 0));

    AudioInputController *c = m_controller.get();
    connect(PopupMenuSource, &QComboBox::currentIndexChanged, this, [c](int row) { c->setSelectedRow(row); });
    connect(TextFieldTunedFreq, &QLineEdit::textChanged, this, [c](const QString &t) { c->setTunedText(t); });
    connect(TextFieldBandwidth, &QLineEdit::textChanged, this, [c](const QString &t) { c->setBandwidthText(t); });
    connect(TextFieldSdrDxPort, &QLineEdit::textChanged, this, [c](const QString &t) { c->setPortText(t); });
    connect(CheckBox500HzSteps, &QCheckBox::toggled, this, [c](bool on) { c->setHalfKHz(on); });
    // clicked, not toggled: only the user's click turns the option on or off,
    // never the opening that shows the stored choice.
    connect(CheckBoxUseSdrDx, &QCheckBox::clicked, this, [c](bool on) { runGuarded([&] { c->setUseSdrDx(on); }); });
    connect(PushButtonStart, &QPushButton::clicked, this, [c] { runGuarded([&] { c->start(); }); });
    connect(PushButtonStop, &QPushButton::clicked, this, [c] { runGuarded([&] { c->stop(); }); });
    connect(PushButton1, &QPushButton::clicked, this, [c] { runGuarded([&] { c->reset(); }); });
}

void AudioInputWindow::showPopup()
{
    const QSignalBlocker block(PopupMenuSource);
    PopupMenuSource->clear();
    PopupMenuSource->addItems(m_controller->popupRows());
    PopupMenuSource->setCurrentIndex(m_controller->selectedRow());
}

void AudioInputWindow::showFields()
{
    const AudioInputController &c = *m_controller;
    setTextKeepingCursor(TextFieldTunedFreq, c.tunedText());
    setTextKeepingCursor(TextFieldBandwidth, c.bandwidthText());
    setTextKeepingCursor(TextFieldSdrDxPort, c.portText());
    {
        const QSignalBlocker b1(CheckBox500HzSteps);
        CheckBox500HzSteps->setChecked(c.halfKHz());
    }
    {
        const QSignalBlocker b2(CheckBoxUseSdrDx);
        CheckBoxUseSdrDx->setChecked(c.useSdrDx());
    }
    TextFieldSdrDxPort->setEnabled(!c.useSdrDx());
}

void AudioInputWindow::showRows()
{
    const QStringList &rows = m_controller->rows();
    // Rows are mostly appended: add the new ones, rebuild when the list was emptied.
    bool prefix = Listbox1->count() <= rows.size();
    for (int i = 0; prefix && i < Listbox1->count(); ++i)
        prefix = Listbox1->item(i)->text() == rows[i];
    if (!prefix)
        Listbox1->clear();
    for (int i = Listbox1->count(); i < rows.size(); ++i)
        Listbox1->addItem(rows[i]);
    Listbox1->scrollToBottom();
}

void AudioInputWindow::showRunning(bool running)
{
    PushButtonStart->setEnabled(!running);
    PushButtonStop->setEnabled(running);
    PopupMenuSource->setEnabled(!running);
    TextFieldTunedFreq->setEnabled(!running);
    TextFieldBandwidth->setEnabled(!running);
}

void AudioInputWindow::closeEvent(QCloseEvent *event)
{
    // Closing is never refused; an error of the library is reported and the
    // window closes all the same.
    if (!m_closed) {
        m_closed = true;
        runGuarded([this] { m_controller->close(); });
    }
    event->accept();
}
