// IqPipeline: takes I/Q blocks from the C interface, copies them into a
// bounded queue and returns at once; its feeder thread converts them to
// complex float and hands them, in order, to the WidebandDecoder.
//
// Owned by the Engine.  The public calls come from the application's thread
// (and from the network relay's feed, which never asks readiness); the
// decoder runs only on the feeder thread.
//
// Flow control: ready() is true while another second fits within
// kQueueSeconds (queued plus the block being decoded).  A feed that arrives
// when the queue is full (a feeder that does not ask readiness) drops the
// oldest queued seconds, which droppedBlocks()/droppedSeconds() count.
#pragma once

#include "pipeline/sample_convert.h"
#include "pipeline/serial_worker.h"
#include "pipeline/wideband_decoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace bc {

// A fed block's copy: raw bytes, never zero-filled (the copy writes them all),
// allocated in 2 MiB-aligned memory that the kernel may back with huge pages,
// so that its first use costs a few page faults instead of thousands.
class FeedBlock {
public:
    FeedBlock() = default;
    ~FeedBlock();
    FeedBlock(const FeedBlock &) = delete;
    FeedBlock &operator=(const FeedBlock &) = delete;
    // Room for n bytes; the contents are undefined after a growth.
    void resize(std::size_t n);
    unsigned char *data() { return m_data; }
    const unsigned char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    unsigned char *m_data = nullptr;
    std::size_t m_size = 0, m_capacity = 0;
};

class IqPipeline {
public:
    using Factory = std::function<std::unique_ptr<WidebandDecoder>(MessageSink &)>;
    static constexpr double kQueueSeconds = 3.0;
    static constexpr int32_t kMaxFramesPerFeed = 16 * 1024 * 1024; // larger feeds are cut
    static constexpr std::size_t kSliceFrames = 65536;             // converted and decoded at a time

    IqPipeline(MessageSink &sink, Factory factory);
    ~IqPipeline();

    // New recording or stream: queued blocks of the previous plan are decoded
    // first, then the decoder is flushed and reconfigured.  An invalid rate or
    // centre leaves the pipeline unconfigured: later feeds are ignored.
    void configure(bool halfKHz, double centreHz, double rateHz, const StepPlan &steps);
    bool ready() const;
    // bits 16, 24 or 32; frames of 4, 6 or 8 bytes; t0 Unix second of frame 0.
    void feed(int bits, int32_t frames, const void *block, uint32_t unixSecond);
    // Decode everything fed, flush the decoder; returns when idle.
    void stop();

    bool idle() const { return m_worker.idle(); }
    uint64_t droppedBlocks() const { return m_worker.droppedJobs(); }
    double droppedSeconds() const { return m_worker.droppedWeight(); }

private:
    // State below m_worker's line is touched only by jobs on the feeder thread.
    void runConfigure(const BandRequest &band, const StepPlan &steps);
    void runData(SampleFormat format, const FeedBlock &bytes, std::size_t frames, double t0, double rate);
    void runFlush();
    // Copies of fed blocks are recycled: a fresh multi-megabyte block each
    // second costs page faults and zeroing.
    std::shared_ptr<FeedBlock> takeSpare();
    void giveSpare(const std::shared_ptr<FeedBlock> &bytes);
    static constexpr std::size_t kSpareBlocks = 4;

    MessageSink &m_sink;
    Factory m_factory;

    mutable std::mutex m_mutex; // guards m_configured, m_rate
    std::mutex m_spareMutex;    // guards m_spares
    std::vector<std::shared_ptr<FeedBlock>> m_spares;
    bool m_configured = false;
    double m_rate = 0.0;

    std::unique_ptr<WidebandDecoder> m_decoder;
    RecordingFormat m_format; // 32-bit verdict of the current recording
    std::vector<std::complex<float>> m_buffer;

    SerialWorker m_worker; // last: its thread stops before the members above go
};

} // namespace bc
