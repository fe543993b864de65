#include "audioinput/AudioInputController.h"

#include "audioinput/AudioChannelPlan.h"
#include "audioinput/SdrDxTuning.h"
#include "engine/BeaconCore.h"
#include "engine/DecodeSteps.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"
#include "model/TextNumber.h"
#include "ui/NetworkFields.h"

#include <QByteArray>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {
quint32 u32At(const QByteArray &block, int offset)
{
    quint32 v = 0;
    std::memcpy(&v, block.constData() + offset, sizeof v); // native byte order
    return v;
}
} // namespace

AudioInputController::AudioInputController(BeaconCore &core, PreferencesRecord &prefs, const QString &defaultInputName,
                                           Prompts &prompts, std::function<void()> autoSave, QObject *parent)
    : QObject(parent), m_core(core), m_prefs(prefs), m_defaultInputName(defaultInputName), m_prompts(prompts),
      m_autoSave(std::move(autoSave)), m_sdrDx(new SdrDxTuning(this)), m_pollTimer(new QTimer(this)),
      m_autoSaveTimer(new QTimer(this))
{
    connect(m_sdrDx, &SdrDxTuning::tunedFrequency, this, [this](double kHz) {
        m_tunedText = AudioChannelPlan::kHzText(kHz);
        emit fieldsChanged();
    });
    connect(m_sdrDx, &SdrDxTuning::bandwidth, this, [this](double kHz) {
        m_bandwidthText = AudioChannelPlan::kHzText(kHz);
        emit fieldsChanged();
    });
    connect(m_sdrDx, &SdrDxTuning::restartDue, this, &AudioInputController::restartFromSdrDx);
    connect(m_sdrDx, &SdrDxTuning::socketError, this,
            [this](int code) { appendRow(QStringLiteral("socket error ") + QString::number(code)); });

    m_pollTimer->setObjectName(QStringLiteral("pollTimer"));
    m_pollTimer->setInterval(kPollMs);
    connect(m_pollTimer, &QTimer::timeout, this, &AudioInputController::poll);
    m_pollTimer->start();

    m_autoSaveTimer->setObjectName(QStringLiteral("autoSaveTimer"));
    m_autoSaveTimer->setInterval(kAutoSaveMs);
    connect(m_autoSaveTimer, &QTimer::timeout, this, &AudioInputController::autoSaveTick);
}

AudioInputController::~AudioInputController() = default;

void AudioInputController::open()
{
    m_isRunning = false;
    emit runningChanged(false);
    m_halfKHz = m_prefs.halfKHzChannels > 0;
    m_tunedText = AudioChannelPlan::kHzText(m_prefs.audioFileSettings.tunedFreq);
    m_bandwidthText = AudioChannelPlan::kHzText(m_prefs.audioFileSettings.bandwidth);
    m_portText = QString::number(m_prefs.sdrDxPort);
    m_useSdrDx = m_prefs.useSdrDx;
    emit fieldsChanged();
    if (m_useSdrDx)
        initSdrDx();

    const qint64 n = m_core.BuildSoundDeviceList();
    QByteArray info(kBlockBytes, '\0');
    QByteArray name(kBlockBytes, '\0');
    soundDevicesList.clear();
    inputIds.clear();
    for (qint64 i = 0; i < n; ++i) {
        m_core.GetSoundDeviceInfo(i, info.data(), name.data());
        SoundDevice d;
        d.id = u32At(info, 0);
        d.numInputChannels = u32At(info, 4);
        d.numOutputChannels = u32At(info, 8);
        d.inputID = u32At(info, 12);
        d.outputID = u32At(info, 16);
        d.variableGain = u32At(info, 20);
        d.name = QString::fromUtf8(name.constData(), int(qstrnlen(name.constData(), uint(kBlockBytes))));
        soundDevicesList.push_back(d);
        if (d.numInputChannels != 0)
            inputIds.append(i);
    }

    m_popupRows.clear();
    int preselect = 0;
    for (qint64 index : std::as_const(inputIds)) {
        const QString &deviceName = soundDevicesList[std::size_t(index)].name;
        if (deviceName.compare(m_defaultInputName, Qt::CaseInsensitive) == 0)
            preselect = int(m_popupRows.size());
        m_popupRows.append(deviceName);
    }
    m_selectedRow = m_popupRows.isEmpty() ? -1 : preselect;
    emit popupChanged();

    m_core.CreateDgpsBackgroundThread();
    // The window's step plan is the sound input's alone: an SDR run, the relay
    // or a recording decoding meanwhile keeps the user's search steps.
    m_core.set_sound_input_decodeSteps(0, 0, 1, int32_t(m_prefs.searchStep));
}

void AudioInputController::storeAudioSettings()
{
    m_prefs.audioFileSettings.deviceNumber = m_selectedRow < 0 ? -1 : m_selectedRow;
    // As typed: under a comma locale "285,5" is 285.5 kHz, not 285.
    m_prefs.audioFileSettings.tunedFreq = TextNumber::typedDouble(m_tunedText);
    m_prefs.audioFileSettings.bandwidth = TextNumber::typedDouble(m_bandwidthText);
}

void AudioInputController::layOutChannels(double tunedKHz, double bandwidthKHz, double stepKHz)
{
    m_core.clear_audio_demods();
    for (double channel : AudioChannelPlan::channels(tunedKHz, bandwidthKHz, stepKHz)) {
        m_core.set_up_audio_demod(100, tunedKHz, channel);
        m_core.set_up_audio_demod(200, tunedKHz, channel);
        appendRow(AudioChannelPlan::kHzText(channel));
    }
}

QString AudioInputController::statusWords(qint64 status)
{
    std::array<char, BEACONCORE_TEXT_BLOCK_BYTES> text{};
    try {
        m_core.sound_input_status_text(status, text.data());
    } catch (const FunctionNotFoundException &) {
        return QString(); // a library from before the words: the number says it
    }
    text.back() = '\0';
    return QString::fromUtf8(text.data()).trimmed();
}

QString AudioInputController::numberAndWords(qint64 status, const QString &words)
{
    return words.isEmpty() ? QString::number(status) : QStringLiteral("%1 (%2)").arg(status).arg(words);
}

void AudioInputController::appendRow(const QString &row)
{
    m_rows.append(row);
    emit rowsChanged();
}

void AudioInputController::start()
{
    storeAudioSettings();
    emit runningChanged(true);
    const double step = m_halfKHz ? 0.5 : 1.0;
    m_rows.clear();
    emit rowsChanged();
    layOutChannels(m_prefs.audioFileSettings.tunedFreq, m_prefs.audioFileSettings.bandwidth, step);
    m_core.StopSoundInput();
    // A lost capture whose save was still due is decoded now (the stop waited for it).
    if (m_lossSaveDue)
        saveEnded();
    m_lostShown = false;
    m_startPending = false;
    if (m_selectedRow >= 0) {
        const qint64 status = startCapture(m_selectedRow);
        if (status == BEACONCORE_SOUND_STARTING) {
            // The card still closes its last stream: the poll tells when capture begins.
            m_startPending = true;
            appendRow(QStringLiteral("start stream ") + numberAndWords(status, statusWords(status)));
        } else if (status != BEACONCORE_SOUND_OK) {
            refused(status);
            return;
        } else {
            captureBegan();
        }
    }
    m_isRunning = true;
}

void AudioInputController::captureBegan() { m_autoSaveTimer->start(); }

void AudioInputController::saveEnded()
{
    m_lossSaveDue = false;
    if (m_autoSave)
        m_autoSave();
}

void AudioInputController::autoSaveTick()
{
    if (m_isRunning && m_autoSaveTimer->isActive() && m_autoSave)
        m_autoSave();
}

qint64 AudioInputController::startCapture(int row)
{
    try {
        return m_core.sound_input_start_nowait(row, m_closeWaitMs);
    } catch (const FunctionNotFoundException &) {
        return m_core.StartSoundInput(row); // a library from before: it may wait for the card
    }
}

void AudioInputController::refused(qint64 status)
{
    // Nothing captures: say why and leave Start enabled.
    const QString words = statusWords(status);
    appendRow(QStringLiteral("start stream ") + numberAndWords(status, words));
    emit runningChanged(false);
    m_isRunning = false;
    const QString input = m_popupRows.value(m_selectedRow);
    m_prompts.message(
        words.isEmpty()
            ? QStringLiteral("The sound input \"%1\" could not be started (status %2).").arg(input).arg(status)
            : QStringLiteral("The sound input \"%1\" could not be started: %2 (status %3).")
                  .arg(input, words)
                  .arg(status));
}

void AudioInputController::stop()
{
    m_startPending = false;
    m_autoSaveTimer->stop();
    const qint64 status = m_core.StopSoundInput();
    emit runningChanged(false);
    appendRow(QStringLiteral("stop stream ")
              + (status == BEACONCORE_SOUND_OK ? QString::number(status) : numberAndWords(status, statusWords(status))));
    m_isRunning = false;
    // The stop returned once the capture's audio was decoded: every decode of the run is counted.
    saveEnded();
}

void AudioInputController::reset()
{
    const double step = m_prefs.halfKHzChannels == 1 ? 0.5 : 1.0;
    layOutChannels(m_prefs.audioFileSettings.tunedFreq, m_prefs.audioFileSettings.bandwidth, step);
}

void AudioInputController::poll()
{
    try {
        // The bar ignores values outside its range; the library's scale may exceed it.
        const int level = int(std::clamp<qint64>(m_core.GetCurrentInputVolume(), 0, 32768));
        if (level != m_level) {
            m_level = level;
            emit levelChanged(level);
        }
        const qint64 notDone = m_core.check_not_done_processing_audio();
        const bool overrun = notDone > 0;
        if (overrun != m_overrun) {
            m_overrun = overrun;
            emit overrunChanged(overrun);
        }
        // A capture lost at an earlier poll (so the figure above was taken after the loss)
        // has been decoded to its end: its decodes are all counted.
        if (m_lossSaveDue && notDone == 0)
            saveEnded();
        // A Start that waits for its card: capture began, or it was given up.
        if (m_startPending) {
            const qint64 status = m_core.sound_input_start_status();
            if (status != BEACONCORE_SOUND_STARTING) {
                m_startPending = false;
                if (status == BEACONCORE_SOUND_OK) {
                    appendRow(QStringLiteral("start stream 0"));
                    captureBegan();
                } else {
                    refused(status);
                }
            }
        }
        // A device that went away, stalled or ran dry: said once; Stop
        // then reports the library's status.  The capture is over: it is
        // saved once the library has decoded what it got.
        if (m_isRunning && !m_lostShown && m_core.sound_input_lost() > 0) {
            m_lostShown = true;
            appendRow(QStringLiteral("sound input lost"));
            m_autoSaveTimer->stop();
            m_lossSaveDue = true;
        }
    } catch (...) {
        // A library without these functions would fail ten times a second:
        // the error is reported once and the polling ends.
        m_pollTimer->stop();
        throw;
    }
}

void AudioInputController::close()
{
    m_pollTimer->stop();
    m_autoSaveTimer->stop();
    m_startPending = false;
    storeAudioSettings();
    m_prefs.sdrDxPort = TextNumber::leadingInteger(m_portText);
    m_core.StopSoundInput();
    m_core.QuitDgpsStuff();
    DecodeSteps::passToSoundInput(m_prefs, m_core); // the file-decoding plan again
    // Everything captured is decoded by now (the stop and the quit decode what they end).
    saveEnded();
}

void AudioInputController::setUseSdrDx(bool on)
{
    if (on) {
        m_prefs.sdrDxPort = TextNumber::leadingInteger(m_portText);
        initSdrDx();
        m_prefs.useSdrDx = true;
        m_useSdrDx = true;
    } else {
        m_prefs.useSdrDx = false;
        m_useSdrDx = false;
        m_sdrDx->close();
    }
    emit fieldsChanged();
}

void AudioInputController::initSdrDx()
{
    const QString portText = QString::number(m_prefs.sdrDxPort);
    const std::optional<quint16> port = NetworkFields::portIn(portText);
    if (!port) {
        m_prompts.message(NetworkFields::portProblem(QStringLiteral("SdrDx port"), portText));
        return;
    }
    const bool bound = m_sdrDx->bind(*port);
    appendRow(QStringLiteral("connect "));
    appendRow(bound ? QStringLiteral("connected ") : QStringLiteral("NOT connected "));
}

void AudioInputController::restartFromSdrDx()
{
    if (!m_isRunning)
        return;
    stop();
    start();
}
