#include "summary/AudioFileSettingsWindow.h"

#include "model/AudioFileSettingsClass.h"
#include "recording/AudioFileSettingsForm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
QLabel *makeLabel(QWidget *parent, const char *name, const char *text, int left, int top, int width)
{
    auto label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(left, top, width, 20);
    return label;
}

QLineEdit *makeField(QWidget *parent, const char *name, int top)
{
    auto field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(230, top, 80, 22);
    return field;
}
} // namespace

AudioFileSettingsWindow::AudioFileSettingsWindow(AudioFileSettingsClass &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("AudioFileSettingsWindow"));
    setWindowTitle(QStringLiteral("Audio Recording File Info"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(364, 252);
    setModal(true);

    makeLabel(this, "Label1", "Start time after the hour:", 20, 14, 251);
    makeLabel(this, "Label6", "Minute:", 20, 47, 100);
    makeLabel(this, "Label7", "Sec:", 20, 79, 100);
    makeLabel(this, "Label8", "Frequency (kHz):", 20, 137, 112);
    TextFieldMin = makeField(this, "TextFieldMin", 46);
    TextFieldSec = makeField(this, "TextFieldSec", 78);
    TextFieldFreq = makeField(this, "TextFieldFreq", 136);
    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(230, 212, 80, 20);
    PushButton1->setDefault(true);
    TextFieldBandwidth = makeField(this, "TextFieldBandwidth", 169);
    makeLabel(this, "Label9", "Bandwidth kHz:", 20, 170, 100);

    setTabOrder(TextFieldMin, TextFieldSec);
    setTabOrder(TextFieldSec, TextFieldFreq);
    setTabOrder(TextFieldFreq, PushButton1);
    setTabOrder(PushButton1, TextFieldBandwidth);
    connect(PushButton1, &QPushButton::clicked, this, &AudioFileSettingsWindow::PushButton1_Action);

    onOpen();
}

void AudioFileSettingsWindow::showModal(AudioFileSettingsClass &settings, QWidget *parent)
{
    AudioFileSettingsWindow dialog(settings, parent);
    dialog.exec();
}

void AudioFileSettingsWindow::onOpen()
{
    const AudioFileSettingsForm::Fields f = AudioFileSettingsForm::open(m_settings);
    TextFieldBandwidth->setText(f.bandwidth);
    TextFieldFreq->setText(f.frequency);
    TextFieldMin->setText(f.minute);
    TextFieldSec->setText(f.second);
}

void AudioFileSettingsWindow::PushButton1_Action()
{
    AudioFileSettingsForm::Fields f;
    f.minute = TextFieldMin->text();
    f.second = TextFieldSec->text();
    f.frequency = TextFieldFreq->text();
    f.bandwidth = TextFieldBandwidth->text();
    AudioFileSettingsForm::accept(f, AudioFileSettingsClass::nowLocalSecondsSince1904(), m_settings);
    m_done = true;
    done(QDialog::Accepted);
}

void AudioFileSettingsWindow::closeEvent(QCloseEvent *event)
{
    if (m_done)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
