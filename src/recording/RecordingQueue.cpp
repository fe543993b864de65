#include "recording/RecordingQueue.h"
#include "model/DateTimeText.h"
#include "model/Epoch.h"

#include "engine/BeaconCore.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"
#include "model/Session.h"
#include "recording/RecordingFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>

#include <algorithm>
#include <utility>
#include <vector>

// Silent below Warning, as every category of the program, unless asked for
// (QT_LOGGING_RULES="mdgps.recording.queue.debug=true"): each recording's start.
Q_LOGGING_CATEGORY(lcQueue, "mdgps.recording.queue", QtWarningMsg)

namespace {
const QString kMainTitle = QStringLiteral("Merivane DGPS");

// Clears a flag when the scope ends, however it ends.
class FlagScope {
public:
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }

private:
    bool &m_flag;
};
} // namespace

RecordingQueue::RecordingQueue(RecordingQueueView &view, const AppContext &context)
    : m_view(view), m_prefs(context.prefs), m_session(context.session), m_core(context.core), m_prompts(context.prompts)
{}

RecordingQueue::~RecordingQueue() = default;

bool RecordingQueue::feedRunning() const { return (m_feed && m_feed->isRunning()) || m_audioFeedRunning; }

void RecordingQueue::audioFeedStarted(const QString &path, int64_t startTimestamp, int64_t lengthSeconds)
{
    m_audioFile = path;
    m_startTimestamp = startTimestamp;
    m_fileLengthSeconds = lengthSeconds;
    m_secondsIntoFile = 0;
    m_audioFeedRunning = true;
}

bool RecordingQueue::waitingForDecoder() const
{
    const IqDecoderHolder &decoder = m_session.iqDecoder();
    return !m_queued.isEmpty() && !decoder.isFree() && !decoder.isHeldBy(m_decoderHold);
}

QString RecordingQueue::waitingText() const
{
    if (!waitingForDecoder())
        return QString();
    const qsizetype n = m_queued.size();
    const QString count = n == 1 ? QStringLiteral("1 recording waits") : QString::number(n) + QStringLiteral(" recordings wait");
    return count + QStringLiteral(" for the I/Q decoder: ") + m_session.iqDecoder().holderName()
           + QStringLiteral(" is decoding. ") + (n == 1 ? QStringLiteral("It starts") : QStringLiteral("They start"))
           + QStringLiteral(" when that run stops.");
}

QString RecordingQueue::decodingFile() const
{
    // A recording the user asked to stop is given up already.
    if (m_feed && m_feed->isRunning() && !m_feed->stopPending() && m_recording)
        return m_recording->theFile;
    if (m_audioFeedRunning)
        return m_audioFile;
    return QString();
}

namespace {
// The file names of paths, comma-separated: at most `shown` of them, then
// "and N more" ("a.wav, b.wav and 3 more").
QString fileNames(const QStringList &paths, qsizetype shown)
{
    QStringList names;
    for (qsizetype i = 0; i < paths.size() && i < shown; ++i) {
        const QString name = QFileInfo(paths[i]).fileName();
        names << (name.isEmpty() ? paths[i] : name);
    }
    QString text = names.join(QStringLiteral(", "));
    if (paths.size() > shown)
        text += QStringLiteral(" and ") + QString::number(paths.size() - shown) + QStringLiteral(" more");
    return text;
}
} // namespace

bool RecordingQueue::mayQuit(const QStringList &watchedFolderFiles)
{
    const QString decoding = decodingFile();
    const qsizetype n = (decoding.isEmpty() ? 0 : 1) + m_queued.size() + watchedFolderFiles.size();
    if (n == 0)
        return true;
    const IqDecoderHolder &decoder = m_session.iqDecoder();
    const bool liveSourceHolds = !decoder.isFree() && !decoder.isHeldBy(m_decoderHold);
    QString question = n == 1 ? QStringLiteral("1 recording") : QString::number(n) + QStringLiteral(" recordings");
    // An audio file being decoded needs no I/Q decoder: then not every one of them waits.
    if (liveSourceHolds && decoding.isEmpty())
        question +=
            (n == 1 ? QStringLiteral(" waits") : QStringLiteral(" wait")) + QStringLiteral(" for the I/Q decoder and");
    question +=
        (n == 1 ? QStringLiteral(" has") : QStringLiteral(" have")) + QStringLiteral(" not been decoded. Quit anyway?");
    QStringList lines;
    if (!decoding.isEmpty())
        lines << QStringLiteral("Being decoded: ") + fileNames({decoding}, 1);
    if (!m_queued.isEmpty())
        lines << QStringLiteral("Queued: ") + fileNames(m_queued, kNamedFiles);
    if (!watchedFolderFiles.isEmpty())
        lines << QStringLiteral("New in the watched folder: ") + fileNames(watchedFolderFiles, kNamedFiles);
    return m_prompts.ask(question, lines.join(QLatin1Char('\n')), QStringLiteral("Quit"), QStringLiteral("Cancel"),
                         QString())
           == Prompts::Action;
}

void RecordingQueue::endForQuit()
{
    m_queued.clear();
    if (m_feed)
        m_feed->endForQuit();
}

namespace {
// Whether the reader may open the item: a regular file, or a path that no
// longer exists (the reader then says "<path> does not exist").  A FIFO, a
// device or a folder is never opened: opening a FIFO blocks until a writer
// comes, and the program with it.
bool mayOpen(const QString &path)
{
    const QFileInfo info(path);
    return !info.exists() || info.isFile();
}
} // namespace

bool RecordingQueue::onFileOpenIqFile()
{
    const QStringList chosen = m_prompts.openFiles(QStringLiteral("Select an I/Q recording file"), QString(), true);
    if (chosen.isEmpty())
        return true;
    m_prefs.iqDirectory = QDir::toNativeSeparators(chosen.first());
    appendChosen(chosen);
    return true;
}

void RecordingQueue::appendChosen(const QStringList &files)
{
    if (files.size() == 1) {
        m_queued << files.first();
        return;
    }
    // One reader serves every file, so a file without a start time of its
    // own sorts with the time the file before it left.
    RecordingFile probe(m_prompts);
    std::vector<std::pair<uint32_t, QString>> noted;
    noted.reserve(static_cast<size_t>(files.size()));
    for (const QString &file : files) {
        if (mayOpen(file))
            probe.openRecording(file);
        noted.emplace_back(probe.startTimestamp, file);
    }
    std::stable_sort(noted.begin(), noted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : noted)
        m_queued << entry.second;
}

void RecordingQueue::tick()
{
    // A message box of loadIqFile runs a nested event loop in which this
    // timer keeps firing: such a tick must not start another file.
    if (m_inTick)
        return;
    FlagScope inTick(m_inTick);

    startNextFileIfFree();
    endDecoderHoldIfIqFeedStopped();
    showWaiting();
    publishSignalTime();
    showProgress();
}

void RecordingQueue::startNextFileIfFree()
{
    if (!feedRunning() && !startsHeld() && !m_queued.isEmpty() && !waitingForDecoder())
        loadIqFile(m_queued.takeFirst());
}

void RecordingQueue::endDecoderHoldIfIqFeedStopped()
{
    // The feed lets go at its end; this covers a feed that ended any other way.
    if (!(m_feed && m_feed->isRunning()))
        m_decoderHold.reset();
}

void RecordingQueue::showWaiting() { m_view.showWaiting(waitingText()); }

void RecordingQueue::publishSignalTime()
{
    const int64_t now = signalTime();
    // Before the first recording there is no signal time to give; between
    // recordings the relay may take it.
    if (now > 0 && feedRunning()) {
        if (!m_signalTimeHold)
            m_signalTimeHold = m_session.takeSignalTime(Session::SignalTimeSource::Recordings);
        m_session.setSignalTime(m_signalTimeHold, static_cast<double>(now + kSecondsFrom1904To1970));
    } else if (!feedRunning()) {
        m_signalTimeHold.reset();
    }
}

void RecordingQueue::showProgress()
{
    const QString secondsText = QString::number(m_secondsIntoFile) + QStringLiteral(" of ")
                                + QString::number(m_fileLengthSeconds) + QStringLiteral(" seconds");
    m_view.showProgress(secondsText, m_fileLengthSeconds, m_secondsIntoFile, timeText(signalTime()));
}

QString RecordingQueue::timeText(int64_t unixSeconds) { return DateTimeText::longDateAndTimeSince1970(unixSeconds); }

void RecordingQueue::loadIqFile(const QString &f)
{
    if (!mayOpen(f))
        return;
    m_recording = std::make_unique<RecordingFile>(m_prompts);
    RecordingFile &rec = *m_recording;
    rec.openRecording(f);

    Prompts &prompts = m_prompts;
    if (rec.dataLength == 0) {
        // A reader that said why it refused the file leaves nothing to add.
        if (!rec.refusalShown)
            prompts.message(QStringLiteral("Data length is zero: ") + QString::number(rec.dataLength));
        return;
    }
    if (rec.framesPerSecond <= 0) {
        prompts.message(QStringLiteral("samples_per_sec is zero"));
        return;
    }
    if (rec.numberSeconds <= 0) {
        prompts.message(QStringLiteral("numberSeconds is zero"));
        return;
    }
    // The feed can hand over only these widths; any other would run until
    // stopped and hold up the queue.
    if (IqFeed::frameBytes(rec.bitsPerSample) == 0) {
        prompts.message(QStringLiteral("bits_per_sample is not 16, 24 or 32: ") + QString::number(rec.bitsPerSample));
        return;
    }

    // A live source took the decoder meanwhile: the file waits at the head of the queue.
    m_decoderHold = m_session.iqDecoder().acquire(IqDecoderHolder::Source::Recordings);
    if (!m_decoderHold) {
        m_recording.reset();
        m_queued.prepend(f);
        return;
    }
    rec.skipBytes(m_session.dataOffset);
    m_fileLengthSeconds = rec.numberSeconds;
    m_startTimestamp = rec.startTimestamp;
    m_core.setDemodObjects(static_cast<int32_t>(m_prefs.halfKHzChannels), static_cast<double>(rec.centerFrequencyHz),
                           static_cast<double>(rec.framesPerSecond));
    m_secondsIntoFile = 0;
    qCDebug(lcQueue).noquote() << "iqFeedTimer.running=true";
    if (m_feed)
        m_feed->startFeed();
    // The title of the file now decoded, not of one opened since to sort a
    // batch of chosen files.
    m_view.setTitle(rec.title);
    m_view.setProgressVisible(true);
    m_view.hideCheckingForNewFilesLabel();
}

void RecordingQueue::stopCurrent()
{
    if (m_feed)
        m_feed->requestStop();
    m_audioFeedRunning = false;
    m_view.setTitle(kMainTitle);
    m_view.setProgressVisible(false);
}

bool RecordingQueue::onEditStopProcessingFile()
{
    stopCurrent();
    return true;
}

bool RecordingQueue::onEditStopProcessingAllFiles()
{
    m_queued.clear();
    stopCurrent();
    return true;
}

void RecordingQueue::releaseRecording() { m_recording.reset(); }

void RecordingQueue::iqFeedEnded()
{
    // The feed stops the library's demodulation right after this, in the same
    // call: nothing else can reach the decoder in between.
    m_decoderHold.reset();
    m_view.setTitle(kMainTitle);
    m_view.setProgressVisible(false);
}
