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

    makeLabel(this, "startTimeLabel", "Start time after the hour:", 20, 14, 251);
    makeLabel(this, "minuteLabel", "Minute:", 20, 47, 100);
    makeLabel(this, "secondLabel", "Sec:", 20, 79, 100);
    makeLabel(this, "frequencyKHzLabel", "Frequency (kHz):", 20, 137, 112);
    minuteField = makeField(this, "minuteField", 46);
    secondField = makeField(this, "secondField", 78);
    frequencyKHzField = makeField(this, "frequencyKHzField", 136);
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(230, 212, 80, 20);
    okButton->setDefault(true);
    bandwidthKHzField = makeField(this, "bandwidthKHzField", 169);
    makeLabel(this, "bandwidthKHzLabel", "Bandwidth kHz:", 20, 170, 100);

    setTabOrder(minuteField, secondField);
    setTabOrder(secondField, frequencyKHzField);
    setTabOrder(frequencyKHzField, okButton);
    setTabOrder(okButton, bandwidthKHzField);
    connect(okButton, &QPushButton::clicked, this, &AudioFileSettingsWindow::onOkClicked);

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
    bandwidthKHzField->setText(f.bandwidth);
    frequencyKHzField->setText(f.frequency);
    minuteField->setText(f.minute);
    secondField->setText(f.second);
}

void AudioFileSettingsWindow::onOkClicked()
{
    AudioFileSettingsForm::Fields f;
    f.minute = minuteField->text();
    f.second = secondField->text();
    f.frequency = frequencyKHzField->text();
    f.bandwidth = bandwidthKHzField->text();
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
