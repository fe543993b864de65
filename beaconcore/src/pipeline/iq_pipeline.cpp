/*
 * Copies each fed I/Q block into a recycled FeedBlock and posts it on the SerialWorker as a
 * droppable job weighted by its seconds of audio. On the feeder thread that job hands the samples
 * to the WidebandDecoder, whole or converted in slices, then returns the block to the spare list.
 * configure() posts a job that flushes the existing decoder, or creates one on first use, before
 * reconfiguring it, so blocks queued earlier are decoded under the old plan. feed() reads
 * m_configured and m_rate under m_mutex, and stop() posts a flush and waits for it.
 */
#include "pipeline/iq_pipeline.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace bc {

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
}

FeedBlock::~FeedBlock() { std::free(m_data); }

void FeedBlock::resize(std::size_t n)
{
    // Growth discards the old contents; the fields are reset before allocating, so a throwing
    // allocation leaves an empty block that the destructor can free without a double free.
    if (n > m_capacity) {
        std::free(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
        // Rounded up to whole 2 MiB pages: a 3 MiB request gets 4 MiB.
        const std::size_t cap = (n + kHugePage - 1) / kHugePage * kHugePage;
        void *p = nullptr;
        if (posix_memalign(&p, kHugePage, cap) != 0)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        madvise(p, cap, MADV_HUGEPAGE); // a hint: without it the block works the same
#endif
        m_data = static_cast<unsigned char *>(p);
        m_capacity = cap;
    }
    // Shrinking keeps the capacity, so a recycled block rarely reallocates.
    m_size = n;
}

IqPipeline::IqPipeline(MessageSink &sink, Factory factory) : m_sink(sink), m_factory(std::move(factory)) {}

IqPipeline::~IqPipeline() = default;

void IqPipeline::configure(bool halfKHz, double centreHz, double rateHz, const StepPlan &steps)
{
    // An invalid configure posts no job, so the decoder keeps its old set-up while every feed is
    // ignored.
    const bool valid = std::isfinite(centreHz) && std::isfinite(rateHz) && rateHz >= 1.0 && rateHz <= 1e9;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_configured = valid;
        m_rate = valid ? rateHz : 0.0;
    }
    if (!valid)
        return;
    BandRequest band;
    band.halfKHz = halfKHz;
    band.centreHz = centreHz;
    band.rateHz = rateHz;
    // Weight 0 and not droppable: a set-up neither counts toward the queue's seconds nor is
    // discarded to make room.
    m_worker.post({[this, band, steps] { runConfigure(band, steps); }, 0.0, false});
}

// With 2.0 s pending, 2.0 + 1.0 ≤ 3.0 + slack, so the pipeline is still ready.
bool IqPipeline::ready() const { return m_worker.pendingWeight() + 1.0 <= kQueueSeconds + SerialWorker::kWeightSlack; }

void IqPipeline::feed(int bits, int32_t frames, const void *block, uint32_t unixSecond)
{
    if (!block || frames <= 0)
        return;
    double rate;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_configured)
            return;
        rate = m_rate;
    }
    const SampleFormat format = formatOfWidth(bits);
    // Frames beyond kMaxFramesPerFeed are neither copied nor decoded.
    const std::size_t n = std::size_t(frames > kMaxFramesPerFeed ? kMaxFramesPerFeed : frames);
    std::shared_ptr<FeedBlock> bytes = takeSpare();
    bytes->resize(n * frameBytes(format));
    std::memcpy(bytes->data(), block, bytes->size());
    const double t0 = double(unixSecond);
    SerialWorker::Job job;
    job.run = [this, format, bytes, n, t0, rate] {
        runData(format, *bytes, n, t0, rate);
        giveSpare(bytes);
    };
    // For example, 2,000,000 frames at 2 MHz weigh 1.0 s.
    job.weight = double(n) / rate;
    job.droppable = true;
    m_worker.post(std::move(job), kQueueSeconds);
}

std::shared_ptr<FeedBlock> IqPipeline::takeSpare()
{
    std::lock_guard<std::mutex> lock(m_spareMutex);
    if (m_spares.empty())
        return std::make_shared<FeedBlock>();
    std::shared_ptr<FeedBlock> b = std::move(m_spares.back());
    m_spares.pop_back();
    return b;
}

void IqPipeline::giveSpare(const std::shared_ptr<FeedBlock> &bytes)
{
    std::lock_guard<std::mutex> lock(m_spareMutex);
    // At most kSpareBlocks copies are kept; any further block is released with its last owner.
    if (m_spares.size() < kSpareBlocks)
        m_spares.push_back(bytes);
}

void IqPipeline::stop()
{
    m_worker.post({[this] { runFlush(); }, 0.0, false});
    m_worker.drain();
}

void IqPipeline::runConfigure(const BandRequest &band, const StepPlan &steps)
{
    // Flushing ends the previous stream before the new plan applies.
    if (m_decoder)
        m_decoder->flush();
    else
        m_decoder = m_factory(m_sink);
    // The 32-bit verdict is cleared, so the next recording is judged afresh.
    m_format.reset();
    if (m_decoder)
        m_decoder->configure(band, steps);
}

void IqPipeline::runData(SampleFormat format, const FeedBlock &bytes, std::size_t frames, double t0, double rate)
{
    if (!m_decoder)
        return;
    format = m_format.of(format, bytes.data(), frames);
    // 16-bit blocks go whole to a decoder that takes them as they are (the
    // library's bank mixes them in cache-sized pieces and cuts a long block
    // into time slices for the worker pool).
    if (format == SampleFormat::Int16
        && m_decoder->processInt16(reinterpret_cast<const int16_t *>(bytes.data()), frames, t0))
        return;
    // Others are converted and decoded in slices that stay in the cache: a
    // whole converted second of a wideband recording is far larger than it.
    const std::size_t bytesPerFrame = frameBytes(format);
    m_buffer.resize(std::min(frames, kSliceFrames));
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(kSliceFrames, frames - done);
        convertFrames(format, bytes.data() + done * bytesPerFrame, n, m_buffer.data());
        // Each slice's time advances by frames / rate: the second slice at 2 MHz starts 65536 /
        // 2e6 = 0.032768 s after t0.
        m_decoder->process(m_buffer.data(), n, t0 + double(done) / rate);
        done += n;
    }
}

void IqPipeline::runFlush()
{
    if (m_decoder)
        m_decoder->flush();
}

} // namespace bc
