#include "input/sound_capture.h"

#include <algorithm>

namespace bc {

SoundCapture::SoundCapture(double rateHz, double startedAt, std::size_t ringSlots)
    : m_rate(rateHz > 0.0 ? rateHz : 1.0), m_startedAt(startedAt), m_ring(ringSlots), m_lookedAt(startedAt)
{
    for (auto &p : m_peaks)
        p.store(0, std::memory_order_relaxed);
}

// The turn is counted before the check, both sequentially consistent, and
// stop() clears the flag the same way: either the check sees the stop, or the
// background thread, which looks at the count only after it saw the stop,
// sees this turn and waits for its end.
SoundCapture::Writer::Writer(SoundCapture &capture) : m_capture(capture)
{
    m_capture.m_writers.fetch_add(1, std::memory_order_seq_cst);
    m_allowed = m_capture.capturing();
}

SoundCapture::Writer::~Writer() { m_capture.m_writers.fetch_sub(1, std::memory_order_seq_cst); }

void SoundCapture::markStart(double monotonicNow)
{
    m_startedAt.store(monotonicNow, std::memory_order_relaxed);
    m_lookedAt = monotonicNow;
}

bool SoundCapture::write(const int16_t *samples, unsigned long n, double monotonicNow, double utcNow)
{
    const uint64_t total = m_frames.fetch_add(n, std::memory_order_relaxed) + n;
    if (double(total)
        > m_rate * (monotonicNow - m_startedAt.load(std::memory_order_relaxed) + kAheadOfRealTimeSeconds)) {
        lose(false);
        return false;
    }
    if (!samples)
        return true;
    int32_t peak = 0;
    for (unsigned long i = 0; i < n; ++i) {
        const int32_t v = samples[i] < 0 ? -int32_t(samples[i]) : int32_t(samples[i]);
        peak = v > peak ? v : peak;
    }
    const uint32_t k = m_peakIndex.fetch_add(1, std::memory_order_relaxed) % kPeakSlots;
    m_peaks[k].store(peak, std::memory_order_relaxed);
    // The buffer's first sample was taken n samples before now.
    double t0 = utcNow - double(n) / m_rate;
    while (n > 0) {
        const std::size_t part = std::min<std::size_t>(n, BlockRing::kSlotFrames);
        if (m_ring.push(samples, part, t0, m_rate))
            m_queued.fetch_add(part, std::memory_order_relaxed);
        samples += part;
        n -= part;
        t0 += double(part) / m_rate;
    }
    return true;
}

bool SoundCapture::lose(bool stalled)
{
    // Only a capture that still ran is lost: our own stop came first otherwise.
    if (!m_capturing.exchange(false, std::memory_order_seq_cst))
        return false;
    if (stalled)
        m_stalled.store(true, std::memory_order_release);
    m_lost.store(true, std::memory_order_release);
    return true;
}

void SoundCapture::finished() { lose(false); }

bool SoundCapture::stop() { return m_capturing.exchange(false, std::memory_order_seq_cst); }

bool SoundCapture::stallCheck(double monotonicNow, const AccountsReader &accounts, double afterDelivery, double first)
{
    if (!capturing())
        return false;
    const double sinceLook = std::min(monotonicNow - m_lookedAt, kLongestLookSeconds);
    m_lookedAt = monotonicNow;
    const uint64_t frames = m_frames.load(std::memory_order_relaxed);
    if (frames != m_framesSeen) {
        m_framesSeen = frames;
        m_silence = 0.0;
        m_accountsSeen.reset();
        return false;
    }
    const Accounts now = accounts ? accounts() : Accounts{};
    if (!m_accountsSeen) {
        // The silence's first look: its accounts are where the silence starts.
        m_accountsSeen = now;
        return false;
    }
    const Accounts &seen = *m_accountsSeen;
    double given = sinceLook;
    // Time the reader spent waiting for a processor is no silence of the
    // device.  A reader that is runnable now may be waiting still (a wait
    // counts once it has ended): only the time it ran since the last look
    // counts.
    if (now.reader.known && seen.reader.known) {
        if (now.reader.runnable)
            given = std::min(given, now.reader.ranSeconds - seen.reader.ranSeconds);
        else
            given = std::min(given, sinceLook - (now.reader.waitedSeconds - seen.reader.waitedSeconds));
    }
    // Nor, but for a share, is time in which some thread of the machine
    // waited for a processor: the card's feeder may have been that thread.
    if (now.machine.known && seen.machine.known) {
        const double contended = now.machine.contendedSeconds - seen.machine.contendedSeconds;
        given = std::min(given, std::max(sinceLook - contended, kUncontendedShare * sinceLook));
    }
    m_accountsSeen = now;
    m_silence += std::max(0.0, given);
    // A capture that delivered and then went silent has lost its device (the
    // stream may stay open on a source that stalled); one that never
    // delivered is given far longer, as a device may take a while to deliver
    // its first buffer.
    if (m_silence <= (frames > 0 ? afterDelivery : first))
        return false;
    return lose(true);
}

int32_t SoundCapture::peak() const
{
    if (!capturing())
        return 0;
    int32_t peak = 0;
    for (const auto &p : m_peaks)
        peak = std::max(peak, p.load(std::memory_order_relaxed));
    return peak;
}

} // namespace bc
