/*
 * Builds the "Audio Input Configuration" window as a shell over an AudioInputController. The
 * constructor lays out fixed-position controls, sends each field's edits and each button's click
 * to the controller, and connects the controller's signals to the show* methods, which redraw the
 * popup, fields, list and enabled state. Controller calls that can raise go through runGuarded.
 * The redraws block widget signals so that showing the controller's state never feeds back into
 * its setters. closeEvent closes the controller once; the window then deletes itself and the
 * single-instance holder forgets it.
 */
#include "audioinput/AudioInputWindow.h"

#include "audioinput/AudioInputController.h"
#include "audioinput/FittedRowDelegate.h"
#include "model/AutoSave.h"
#include "model/Session.h"
#include "ui/MainMenuBar.h"
#include "ui/SingleWindow.h"
#include "ui/UnhandledError.h"
#include "ui/WidgetMaker.h"
#include "ui/WindowFlags.h"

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
// The one open instance: showWindow creates a window through it only when none exists, and the
// destructor clears it.
SingleWindow<AudioInputWindow> g_audioInput;

// kHeight is the content's height; createControls adds the menu bar's height on top of it.
constexpr int kWidth = 548;
constexpr int kHeight = 425;

// Writes only when the text differs, so a field being typed in keeps its cursor. The blocker stops
// textChanged from sending the controller's own value back into its setter.
void setTextKeepingCursor(QLineEdit *field, const QString &text)
{
    if (field->text() != text) {
        const QSignalBlocker block(field);
        field->setText(text);
    }
}
} // namespace

AudioInputWindow *AudioInputWindow::showWindow(const AppContext &ctx)
{
    return g_audioInput.show([&ctx] { return new AudioInputWindow(ctx); });
}

AudioInputWindow *AudioInputWindow::existing() { return g_audioInput.existing(); }

// The auto-save lambda holds ctx.autoSave by reference, so that object must outlive the
// controller.
AudioInputWindow::AudioInputWindow(const AppContext &ctx)
    : QMainWindow(nullptr, kWindowFrame),
      m_controller(std::make_unique<AudioInputController>(ctx.core, ctx.prefs, ctx.session.defaultSoundInputDevice,
                                                          ctx.prompts,
                                                          [&autoSave = ctx.autoSave] { autoSave.tryToAutoSave(); }))
{
    setObjectName(QStringLiteral("AudioInputWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    MainMenuBar::instance().installOn(this);
    setWindowTitle(QStringLiteral("Audio Input Configuration"));
    setMinimumSize(64, 64);
    // Controls are made before the connections below, which use the volumeBar and overrunLabel
    // pointers.
    createControls();

    AudioInputController &c = *m_controller;
    connect(&c, &AudioInputController::popupChanged, this, &AudioInputWindow::showPopup);
    connect(&c, &AudioInputController::fieldsChanged, this, &AudioInputWindow::showFields);
    connect(&c, &AudioInputController::rowsChanged, this, &AudioInputWindow::showRows);
    connect(&c, &AudioInputController::runningChanged, this, &AudioInputWindow::showRunning);
    connect(&c, &AudioInputController::levelChanged, volumeBar, &QProgressBar::setValue);
    connect(&c, &AudioInputController::overrunChanged, overrunLabel, &QLabel::setVisible);

    // The overrun label is bold from the opening on, whatever the opening reaches.
    QFont bold = overrunLabel->font();
    bold.setBold(true);
    overrunLabel->setFont(bold);
    // open() runs last, after every signal is connected, so the popup, fields and rows it fills in
    // are shown at once.
    runGuarded([&c] { c.open(); });
}

AudioInputWindow::~AudioInputWindow() { g_audioInput.forget(this); }

void AudioInputWindow::createControls()
{
    auto *content = new QWidget(this);
    setCentralWidget(content);
    const WidgetMaker make(content);

    sourceComboBox = new QComboBox(content);
    WidgetMaker::place(sourceComboBox, "sourceComboBox", 141, 13, 271, 20);
    make.label("sourceCaption", QStringLiteral("Audio source:"), 20, 14, 100, 20);
    overrunLabel = make.label("overrunLabel", QStringLiteral("AUDIO OVERRUN"), 424, 14, 112, 20);
    QPalette red = overrunLabel->palette();
    red.setColor(QPalette::WindowText, QColor(255, 8, 15));
    overrunLabel->setPalette(red);
    overrunLabel->setAutoFillBackground(false);
    overrunLabel->hide();
    make.label("tunedFreqCaption", QStringLiteral("Tuned Frequency:"), 20, 45, 109, 20);
    tunedFreqField = make.lineEdit("tunedFreqField", QString(), 141, 44, 80, 22);
    make.label("tunedFreqUnit", QStringLiteral("kHz"), 233, 45, 100, 20);
    useSdrDxCheckBox = make.checkBox("useSdrDxCheckBox", QStringLiteral("Use SrdDx"), 325, 45, 99, 20);
    sdrDxPortField = make.lineEdit("sdrDxPortField", QString(), 448, 44, 80, 22);
    make.label("bandwidthCaption", QStringLiteral("Bandwidth:"), 20, 77, 100, 20);
    bandwidthField = make.lineEdit("bandwidthField", QString(), 141, 77, 80, 22);
    make.label("bandwidthUnit", QStringLiteral("kHz"), 233, 77, 100, 20);
    halfKHzStepsCheckBox = make.checkBox("halfKHzStepsCheckBox", QStringLiteral("0.5 kHz Steps"), 325, 77, 111, 20);
    startButton = make.button("startButton", QStringLiteral("Start"), 20, 131, 80, 20);
    stopButton = make.button("stopButton", QStringLiteral("Stop"), 141, 131, 80, 20);
    resetButton = make.button("resetButton", QStringLiteral("Reset"), 413, 131, 80, 20);
    make.label("volumeCaption", QStringLiteral("Volume:"), 20, 162, 54, 20);
    volumeBar = new QProgressBar(content);
    WidgetMaker::place(volumeBar, "volumeBar", 95, 162, 317, 20);
    volumeBar->setRange(0, 32768);
    volumeBar->setValue(0);
    volumeBar->setTextVisible(false);
    channelList = new QListWidget(content);
    WidgetMaker::place(channelList, "channelList", 20, 205, 508, 200);
    channelList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    channelList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A status row too long for the list ("... still closing its last stream; capture begins
    // once it has let go") is shortened visibly, and its tooltip holds it whole.
    channelList->setItemDelegate(new FittedRowDelegate(channelList));
    // Adds the menu bar's height when there is one, so the content area keeps kHeight (425).
    resize(kWidth, kHeight + (menuWidget() ? menuWidget()->sizeHint().height() : 0));

    AudioInputController *c = m_controller.get();
    // Edits are stored as typed; the window does no checking of its own.
    connect(sourceComboBox, &QComboBox::currentIndexChanged, this, [c](int row) { c->setSelectedRow(row); });
    connect(tunedFreqField, &QLineEdit::textChanged, this, [c](const QString &t) { c->setTunedText(t); });
    connect(bandwidthField, &QLineEdit::textChanged, this, [c](const QString &t) { c->setBandwidthText(t); });
    connect(sdrDxPortField, &QLineEdit::textChanged, this, [c](const QString &t) { c->setPortText(t); });
    connect(halfKHzStepsCheckBox, &QCheckBox::toggled, this, [c](bool on) { c->setHalfKHz(on); });
    // clicked, not toggled: only the user's click turns the option on or off,
    // never the opening that shows the stored choice.
    connect(useSdrDxCheckBox, &QCheckBox::clicked, this, [c](bool on) { runGuarded([&] { c->setUseSdrDx(on); }); });
    // Each click goes through runGuarded, so a missing library function ends only that click.
    connect(startButton, &QPushButton::clicked, this, [c] { runGuarded([&] { c->start(); }); });
    connect(stopButton, &QPushButton::clicked, this, [c] { runGuarded([&] { c->stop(); }); });
    connect(resetButton, &QPushButton::clicked, this, [c] { runGuarded([&] { c->reset(); }); });
}

void AudioInputWindow::showPopup()
{
    // Blocked because clear() and addItems() would emit currentIndexChanged (-1, then 0) and
    // overwrite the controller's selection before setCurrentIndex restores it.
    const QSignalBlocker block(sourceComboBox);
    sourceComboBox->clear();
    sourceComboBox->addItems(m_controller->popupRows());
    sourceComboBox->setCurrentIndex(m_controller->selectedRow());
}

void AudioInputWindow::showFields()
{
    const AudioInputController &c = *m_controller;
    setTextKeepingCursor(tunedFreqField, c.tunedText());
    setTextKeepingCursor(bandwidthField, c.bandwidthText());
    setTextKeepingCursor(sdrDxPortField, c.portText());
    {
        // Blocked because toggled would send the same value back through setHalfKHz.
        const QSignalBlocker b1(halfKHzStepsCheckBox);
        halfKHzStepsCheckBox->setChecked(c.halfKHz());
    }
    {
        const QSignalBlocker b2(useSdrDxCheckBox);
        useSdrDxCheckBox->setChecked(c.useSdrDx());
    }
    // The port can be edited only while SdrDx is off.
    sdrDxPortField->setEnabled(!c.useSdrDx());
}

void AudioInputWindow::showRows()
{
    const QStringList &rows = m_controller->rows();
    // Rows are mostly appended: add the new ones, rebuild when the list was emptied.
    bool prefix = channelList->count() <= rows.size();
    for (int i = 0; prefix && i < channelList->count(); ++i)
        prefix = channelList->item(i)->text() == rows[i];
    if (!prefix)
        channelList->clear();
    for (int i = channelList->count(); i < rows.size(); ++i)
        channelList->addItem(rows[i]);
    channelList->scrollToBottom();
}

// While running, Start, the source and both frequency fields are locked and Stop is enabled. The
// SdrDx box, port, 0.5 kHz box and Reset are left as they are.
void AudioInputWindow::showRunning(bool running)
{
    startButton->setEnabled(!running);
    stopButton->setEnabled(running);
    sourceComboBox->setEnabled(!running);
    tunedFreqField->setEnabled(!running);
    bandwidthField->setEnabled(!running);
}

void AudioInputWindow::closeEvent(QCloseEvent *event)
{
    // Closing is never refused; an error of the library is reported and the
    // window closes all the same.
    if (!m_closed) {
        // m_closed makes the controller's close run only once, even if closeEvent arrives twice.
        m_closed = true;
        runGuarded([this] { m_controller->close(); });
    }
    event->accept();
}
