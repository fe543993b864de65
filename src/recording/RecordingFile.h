// RecordingFile: one I/Q recording file opened for decoding.  openRecording
// reads the first 3000 bytes (the header block), recognises the format by the
// file's name and then by its RIFF chunks, and lets that format's reader fill
// the header fields, leave sampleStream at the first sample byte and write
// the recording's title (a summary of the header, which the recording queue
// shows on the main window once this file starts decoding).  The I/Q feed then reads the samples
// in order.  What the readers refuse is said through the Prompts it is given.
// Owned by its caller (the main window's queue or feed); used on the UI
// thread only, by one caller at a time.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>

class Prompts;

class RecordingFile {
public:
    explicit RecordingFile(Prompts &prompts) : m_prompts(prompts) {}

    // Highest sample rate a header may state (frames per second); above it,
    // or at 0 or below, the reader refuses the recording.
    static constexpr int64_t kMaxSampleRate = 100000000;

    std::unique_ptr<QFile> sampleStream; // null until openRecording opened the file
    uint64_t riffLength = 0;             // RIFF size field as the reader takes it
    int64_t framesPerSecond = 0;         // I/Q frames per second
    int64_t averageBytesPerSecond = 0;
    int64_t bitsPerSample = 0;     // bits of one I or Q sample
    uint64_t dataLength = 0;       // 0: no reader accepted the file
    int64_t centerFrequencyHz = 0; // Hz
    int64_t bandwidthHz = 0;       // Hz, for the title
    uint32_t startTimestamp = 0;   // Unix seconds of the first frame
    uint32_t endTimestamp = 0;     // Unix seconds of the end
    int64_t numberSeconds = 0;
    QDateTime startUtc;            // start (UTC calendar fields)
    QDateTime endUtc;              // end
    QByteArray lastBlock;          // block of the latest readBytes
    int64_t dataStartPosition = 0; // first sample byte (RIFF-chunk readers)
    QString theFile;               // path given to the latest openRecording
    QString title;                 // the accepting reader's summary; empty when none accepted
    bool refusalShown = false;     // a reader told the user why it refused the file

    // Recognises and reads the recording at path; dataLength > 0 when accepted.
    void openRecording(const QString &path);

    // The next count bytes from the current position (fewer at the end of
    // the file, none for count <= 0); also kept in lastBlock.  Never allocates more
    // than remains in the file.
    QByteArray readBytes(int64_t count);
    // Reads at most maxCount bytes straight into buffer; returns the number
    // read (0 at the end, for maxCount <= 0 or without a stream).  lastBlock is untouched.
    int64_t readBytesInto(char *buffer, int64_t maxCount);
    // Moves the stream forward by count bytes, no further than the end of
    // the file; returns the bytes skipped.
    int64_t skipBytes(int64_t count);
    // True when the stream is at the end of the file (or there is none).
    bool atEndOfFile() const;

    // Sets title to the recording's summary (type, band, rate, width, position, start).
    void setTitleInfo(const QString &type);
    // The summary setTitleInfo sets.
    QString titleText(const QString &type) const;

    // Format readers, called by openRecording with the header block.
    void openRfSpaceFile(const QByteArray &header, int64_t type);
    void openPerseusFile(const QByteArray &header);
    void openEladFile(const QByteArray &header, int64_t auxiLength, int64_t eladLength);
    void openStudio1File(const QByteArray &header, int64_t chunkLength);
    void openSdrRadioFile(const QByteArray &header, int64_t auxiLength);
    void openStudio1Format2(const QByteArray &header, int64_t chunkLength);
    void openSdrSharpFile(const QByteArray &header, const QString &name);
    bool openKiwiSdrFileBrowser(const QByteArray &header, const QString &name);
    bool openKiwiSdrFileKiwiRecorder(const QByteArray &header, const QString &name);
    void openSdrSharpBasebandRecorderFile(const QByteArray &header, const QString &name, const QString &path);

private:
    Prompts &m_prompts;

    // Tells the user why the file is refused, and notes that it did.
    void refuse(const QString &why);

    // Refuses a header rate outside 1..kMaxSampleRate ("Bad sample rate: ");
    // true when the rate is acceptable.
    bool acceptRate(int64_t rate);
    void seekStream(int64_t position);
    int64_t streamPosition() const;
    // Sets the start and end from Unix seconds (startUtc/endUtc and the 32-bit fields).
    void setStartEnd(int64_t startSecs, int64_t endSecs);
    // The length in whole seconds at averageBytesPerSecond, the bandwidth of the
    // sample rate, and the start and end from start (name-chosen readers).
    void setSpanFromStart(int64_t startSecs);
    // Headers with the data chunk at dataChunk and SYSTEMTIME start and end
    // (ELAD, Studio1 format 2): false when the chunk or the rate is refused.
    bool readSystemTimeHeader(const QByteArray &header, int64_t dataChunk);
    // Samples start at position; 16-bit or 24-bit I/Q pairs at the sample rate.
    void startSamplesAt(int64_t position);
    void dumpUnknownHeader(const QByteArray &header, const QString &chunkB) const;
};
