/*
 * Asks modally for an audio recording's start minute and second, tuned frequency and bandwidth. It
 * fills the fields from the given settings on construction and writes them back on OK.
 * AudioFileSettingsForm turns settings into texts in onOpen and texts back into settings in
 * onOkClicked. Escape and the window's close button are refused, so OK is the only way to end
 * exec().
 */
#include "summary/AudioFileSettingsWindow.h"

#include "model/AudioFileSettingsClass.h"
#include "recording/AudioFileSettingsForm.h"
#include "ui/WidgetMaker.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

AudioFileSettingsWindow::AudioFileSettingsWindow(AudioFileSettingsClass &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("AudioFileSettingsWindow"));
    setWindowTitle(QStringLiteral("Audio Recording File Info"));
    // CustomizeWindowHint with only WindowTitleHint shows a title bar without the close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(364, 252);
    setModal(true);

    const WidgetMaker make(this);
    make.label("startTimeLabel", QStringLiteral("Start time after the hour:"), 20, 14, 251, 20);
    make.label("minuteLabel", QStringLiteral("Minute:"), 20, 47, 100, 20);
    make.label("secondLabel", QStringLiteral("Sec:"), 20, 79, 100, 20);
    make.label("frequencyKHzLabel", QStringLiteral("Frequency (kHz):"), 20, 137, 112, 20);
    minuteField = make.lineEdit("minuteField", QString(), 230, 46, 80, 22);
    secondField = make.lineEdit("secondField", QString(), 230, 78, 80, 22);
    frequencyKHzField = make.lineEdit("frequencyKHzField", QString(), 230, 136, 80, 22);
    okButton = make.button("okButton", QStringLiteral("OK"), 230, 212, 80, 20);
    okButton->setDefault(true);
    bandwidthKHzField = make.lineEdit("bandwidthKHzField", QString(), 230, 169, 80, 22);
    make.label("bandwidthKHzLabel", QStringLiteral("Bandwidth kHz:"), 20, 170, 100, 20);

    // The tab order puts OK before the bandwidth field, even though that field sits above the
    // button.
    setTabOrder(minuteField, secondField);
    setTabOrder(secondField, frequencyKHzField);
    setTabOrder(frequencyKHzField, okButton);
    setTabOrder(okButton, bandwidthKHzField);
    connect(okButton, &QPushButton::clicked, this, &AudioFileSettingsWindow::onOkClicked);

    // Filled while still hidden, so the user first sees the stored values.
    onOpen();
}

void AudioFileSettingsWindow::showModal(AudioFileSettingsClass &settings, QWidget *parent)
{
    // The dialog lives on the stack: exec() blocks until OK, then it is destroyed on return.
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
    // The current local time, counted in seconds since 1904, goes to accept with the texts; the
    // start minute and second are taken within the present hour.
    AudioFileSettingsForm::accept(f, AudioFileSettingsClass::nowLocalSecondsSince1904(), m_settings);
    // The flag is set before done() so that any close event arriving afterwards is let through by
    // closeEvent.
    m_done = true;
    done(QDialog::Accepted);
}

void AudioFileSettingsWindow::closeEvent(QCloseEvent *event)
{
    // Until OK has been pressed, window-system close requests are ignored.
    if (m_done)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
