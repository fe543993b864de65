#include "pipeline/band_decoder.h"

#include <sched.h>

#include "dsp/channel_bank.h"
#include "dsp/channel_demodulator.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>

namespace bc {

namespace {

using cf = std::complex<float>;

// Fixed set of threads that run jobs of numbered tasks.  A job is started
// with start() and waited for with wait(); several jobs may be open at once
// (the channel bank's time slices of one block while the demodulators work
// through the previous batch), urgent ones served first.  start(), wait()
// and run() are called from the owner's single thread.
class WorkerPool {
public:
    struct Job {
        std::function<void(std::size_t)> fn;
        std::size_t count = 0, next = 0, finished = 0;
    };
    using Ticket = std::shared_ptr<Job>;

    explicit WorkerPool(int threads)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { loop(); });
    }

    ~WorkerPool()
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_done.wait(lock, [this] { return m_open.empty() && m_running == 0; });
            m_stop = true;
        }
        m_work.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }

    int size() const { return static_cast<int>(m_threads.size()); }

    Ticket start(std::size_t count, std::function<void(std::size_t)> fn, bool urgent = false)
    {
        auto job = std::make_shared<Job>();
        job->fn = std::move(fn);
        job->count = count;
        if (count == 0)
            return job;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (urgent)
                m_open.push_front(job);
            else
                m_open.push_back(job);
        }
        m_work.notify_all();
        return job;
    }

    // Returns when every task of the job has run.  The caller runs the
    // job's tasks that no worker has taken yet, and while others finish
    // theirs it takes tasks of other jobs: a caller that would only block
    // lends its processor instead (the scheduler may well have stacked two
    // workers on one core while the caller's core idles).
    void wait(const Ticket &job)
    {
        if (!job)
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        while (job->finished < job->count) {
            if (job->next < job->count)
                runOne(lock, job);
            else if (!m_open.empty())
                runOne(lock, m_open.front());
            else
                m_done.wait(lock);
        }
    }

    void run(std::size_t count, const std::function<void(std::size_t)> &fn)
    {
        if (count == 1) {
            fn(0);
            return;
        }
        wait(start(count, fn, true));
    }

private:
    // Takes the job's next task and runs it outside the lock.
    void runOne(std::unique_lock<std::mutex> &lock, Ticket job)
    {
        const std::size_t task = job->next++;
        if (job->next == job->count)
            m_open.erase(std::find(m_open.begin(), m_open.end(), job));
        ++m_running;
        lock.unlock();
        job->fn(task);
        lock.lock();
        --m_running;
        if (++job->finished == job->count || m_open.empty())
            m_done.notify_all();
    }

    void loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [this] { return m_stop || !m_open.empty(); });
            if (m_stop)
                return;
            runOne(lock, m_open.front());
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_work, m_done;
    std::deque<Ticket> m_open; // jobs with tasks not taken yet
    int m_running = 0;
    bool m_stop = false;
};

constexpr double kBatchSeconds = 0.5;     // channel output handed to the pool at once
constexpr double kChannelRoomHz = 1000.0; // a channel needs this much band either side

// Where the stream's clock was given: wideband sample index -> Unix time.
struct Anchor {
    double index;
    double time;
};

// A run of a batch with continuous time.
struct Segment {
    std::size_t begin;
    double t0;
};

} // namespace

std::vector<double> planChannels(const BandRequest &band)
{
    std::vector<double> out;
    if (!(band.rateHz > 0.0) || !std::isfinite(band.rateHz) || !std::isfinite(band.centreHz))
        return out;
    for (int half = 566; half <= 650; ++half) { // 283.0 .. 325.0 kHz in 0.5 kHz steps
        if (half % 2 != 0 && !band.halfKHz)
            continue;
        const double kHz = half / 2.0;
        if (std::fabs(kHz * 1000.0 - band.centreHz) + kChannelRoomHz <= band.rateHz / 2.0)
            out.push_back(kHz);
    }
    return out;
}

int bandWorkerCount()
{
    if (const char *env = std::getenv("BEACONCORE_THREADS")) {
        const int n = std::atoi(env);
        if (n >= 1 && n <= 256)
            return n;
    }
    // The CPUs this process may run on, not the machine's: a recorder pinned
    // to two cores gains nothing from eight workers fighting over them.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n >= 1)
            return n;
    }
    const unsigned hw = std::thread::hardware_concurrency();
    return hw > 0 ? static_cast<int>(hw) : 2;
}

struct BandDecoder::Impl {
    MessageSink &sink;
    ChannelKernelFactory factory;
    WorkerPool pool;
    WorkerPool::Ticket batch; // the demodulators' batch in flight

    BandRequest band;
    StepPlan steps;
    std::unique_ptr<ChannelBank> bank;
    std::vector<double> channelKHz;
    std::vector<std::vector<std::unique_ptr<ChannelKernel>>> demods; // per channel
    std::size_t demodCount = 0;

    // Stream bookkeeping.
    double inCount = 0.0; // wideband samples fed since the start
    std::deque<Anchor> anchors;
    std::uint64_t batchFirst = 0;             // output index of front[*][0]
    std::vector<std::vector<cf>> front, back; // filling / being demodulated
    std::vector<Segment> backSegments;
    std::size_t batchSamples = 0;

    Impl(MessageSink &s, ChannelKernelFactory f, int workers)
        : sink(s), factory(std::move(f)), pool(std::max(1, workers))
    {}

    ~Impl() { waitBatch(); }

    void waitBatch()
    {
        pool.wait(batch);
        batch.reset();
    }

    void build()
    {
        waitBatch();
        bank.reset();
        demods.clear();
        demodCount = 0;
        channelKHz = planChannels(band);
        if (channelKHz.empty())
            return;
        ChannelBankConfig cfg;
        cfg.inputRateHz = band.rateHz;
        cfg.targetOutputRateHz = kBandChannelRateWishHz;
        for (double k : channelKHz)
            cfg.channelHz.push_back(k * 1000.0 - band.centreHz);
        bank = std::make_unique<ChannelBank>(cfg);
        // The front end's time slices share the pool with the demodulators;
        // more slices than threads even out slices that start late.
        if (pool.size() > 1)
            bank->setParallel(
                [this](std::size_t n, const std::function<void(std::size_t)> &task) { pool.run(n, task); },
                2 * (pool.size() + 1));
        const double rate = bank->outputRateHz();
        std::vector<int> offsets = steps.offsetsHz.empty() ? std::vector<int>{0} : steps.offsetsHz;
        demods.resize(channelKHz.size());
        for (std::size_t c = 0; c < channelKHz.size(); ++c) {
            for (int baud : {100, 200}) {
                for (int off : offsets) {
                    if (auto k = factory(rate, baud, channelKHz[c], off)) {
                        demods[c].push_back(std::move(k));
                        ++demodCount;
                    }
                }
            }
        }
        batchSamples = static_cast<std::size_t>(kBatchSeconds * rate);
        front.assign(channelKHz.size(), {});
        back.assign(channelKHz.size(), {});
        restart();
    }

    void restart()
    {
        inCount = 0.0;
        anchors.clear();
        batchFirst = 0;
        for (auto &v : front)
            v.clear();
        if (bank)
            bank->reset();
    }

    double timeOf(double index)
    {
        // The last anchor at or before index (the first one when none is).
        std::size_t at = 0;
        while (at + 1 < anchors.size() && anchors[at + 1].index <= index)
            ++at;
        const Anchor &a = anchors[at];
        return a.time + (index - a.index) / band.rateHz;
    }

    void submit()
    {
        if (!bank || front.empty() || front[0].empty())
            return;
        waitBatch();
        std::swap(front, back);
        for (auto &v : front)
            v.clear();
        const std::size_t n = back[0].size();
        const double dec = static_cast<double>(bank->decimation());
        const double delay = bank->delaySamples();
        const double rate2 = bank->outputRateHz();
        auto indexOf = [&](double m) { return m * dec - delay; };

        // Split where the given clock departs from the running one (a gap
        // or jump in the stream's time).
        backSegments.clear();
        const double first = static_cast<double>(batchFirst);
        backSegments.push_back({0, timeOf(indexOf(first))});
        for (const Anchor &a : anchors) {
            const double m = std::ceil((a.index + delay) / dec);
            if (m <= first || m >= first + n)
                continue;
            const Segment &last = backSegments.back();
            const double running = last.t0 + (m - first - static_cast<double>(last.begin)) / rate2;
            const double given = timeOf(indexOf(m));
            if (std::fabs(given - running) > 1e-3)
                backSegments.push_back({static_cast<std::size_t>(m - first), given});
        }
        batchFirst += n;
        // Anchors before the next batch's first sample are done with.
        const double nextIndex = indexOf(static_cast<double>(batchFirst));
        while (anchors.size() > 1 && anchors[1].index <= nextIndex)
            anchors.pop_front();

        batch = pool.start(back.size(), [this](std::size_t c) { runChannel(c); });
    }

    void runChannel(std::size_t c)
    {
        const std::vector<cf> &x = back[c];
        for (auto &k : demods[c]) {
            for (std::size_t s = 0; s < backSegments.size(); ++s) {
                const std::size_t b = backSegments[s].begin;
                const std::size_t e = s + 1 < backSegments.size() ? backSegments[s + 1].begin : x.size();
                if (e > b)
                    k->process(x.data() + b, e - b, backSegments[s].t0, sink);
            }
        }
    }

    template<class Sample>
    void process(const Sample *x, std::size_t n, double t0)
    {
        if (!bank || n == 0)
            return;
        anchors.push_back({inCount, t0});
        if constexpr (std::is_same_v<Sample, cf>)
            bank->process(x, n, front);
        else
            bank->processInt16(x, n, front);
        inCount += static_cast<double>(n);
        if (front[0].size() >= batchSamples)
            submit();
    }

    void flush()
    {
        if (bank && !anchors.empty()) {
            waitBatch();
            // The channel sample where the last wideband sample comes out.
            const double end = (inCount + bank->delaySamples()) / static_cast<double>(bank->decimation());
            for (auto &channel : demods)
                for (auto &k : channel)
                    k->endStream(end);
            std::vector<cf> zeros(std::min<std::size_t>(bank->tailSamples(), 1 << 16));
            std::size_t left = bank->tailSamples();
            while (left > 0) {
                const std::size_t k = std::min(left, zeros.size());
                bank->process(zeros.data(), k, front);
                left -= k;
            }
            submit();
        }
        waitBatch();
        // The next stream starts afresh.
        for (auto &channel : demods)
            for (auto &k : channel)
                k->reset();
        restart();
    }
};

namespace {

class DemodulatorKernel : public ChannelKernel {
public:
    DemodulatorKernel(double rate, int baud, double kHz, double offsetHz) : m_demod(rate, baud, kHz, offsetHz) {}
    void process(const std::complex<float> *x, std::size_t n, double t0, MessageSink &sink) override
    {
        m_demod.process(x, n, t0, sink);
    }
    void reset() override { m_demod.reset(); }
    void endStream(double endSample) override { m_demod.endStream(endSample); }

private:
    ChannelDemodulator m_demod;
};

} // namespace

std::unique_ptr<ChannelKernel> makeDemodulatorKernel(double rateHz, int baud, double channelKHz, double offsetHz)
{
    return std::make_unique<DemodulatorKernel>(rateHz, baud, channelKHz, offsetHz);
}

std::unique_ptr<WidebandDecoder> makeWidebandDecoder(MessageSink &sink)
{
    return std::make_unique<BandDecoder>(sink, makeDemodulatorKernel);
}

BandDecoder::BandDecoder(MessageSink &sink, ChannelKernelFactory factory, int workers)
    : d(std::make_unique<Impl>(sink, std::move(factory), workers))
{}

BandDecoder::~BandDecoder() = default;

void BandDecoder::configure(const BandRequest &band, const StepPlan &steps)
{
    d->waitBatch();
    d->band = band;
    d->steps = steps;
    d->build();
}

void BandDecoder::process(const std::complex<float> *x, std::size_t n, double t0) { d->process(x, n, t0); }

bool BandDecoder::processInt16(const std::int16_t *x, std::size_t n, double t0)
{
    d->process(x, n, t0);
    return true;
}

void BandDecoder::flush() { d->flush(); }

std::size_t BandDecoder::channelCount() const { return d->channelKHz.size(); }
std::size_t BandDecoder::demodulatorCount() const { return d->demodCount; }
double BandDecoder::channelRateHz() const { return d->bank ? d->bank->outputRateHz() : 0.0; }
int BandDecoder::workerCount() const { return d->pool.size(); }

} // namespace bc
