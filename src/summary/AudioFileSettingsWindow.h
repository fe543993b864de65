// AudioFileSettingsWindow: the modal dialog "Audio Recording File Info" in
// which the user gives an audio recording's start (minute and second after
// the present hour), the receiver's tuned frequency and the audio bandwidth
// (kHz) before it is decoded.  OK is the only way out; it stores the values
// in the audio-file settings it was given.  The texts are turned into values
// by AudioFileSettingsForm.
//
// Created for each showing (showModal) and destroyed when it closes; UI thread.
#pragma once

#include <QDialog>

class AudioFileSettingsClass;
class QLineEdit;
class QPushButton;

class AudioFileSettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit AudioFileSettingsWindow(AudioFileSettingsClass &settings, QWidget *parent = nullptr);

    // Shows a new dialog modally and returns when OK has closed it.
    static void showModal(AudioFileSettingsClass &settings, QWidget *parent = nullptr);

    QLineEdit *minuteField = nullptr;
    QLineEdit *secondField = nullptr;
    QLineEdit *frequencyKHzField = nullptr;
    QLineEdit *bandwidthKHzField = nullptr;
    QPushButton *okButton = nullptr;

    void onOkClicked();

public slots:
    // Escape does not close the dialog: only OK does.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void onOpen();

    AudioFileSettingsClass &m_settings;
    bool m_done = false;
};
