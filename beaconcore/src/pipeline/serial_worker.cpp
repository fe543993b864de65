/*
 * Runs posted jobs one at a time on a worker thread that post() starts on first use; every shared
 * field is guarded by m_mutex. post() trims queued droppable jobs against the bound, appends the
 * job with the next sequence number and wakes loop(); loop() runs each job without the lock and
 * then signals m_done, which drain() waits on. The destructor sets m_quit and joins, so jobs still
 * queued by then never run.
 */
#include "pipeline/serial_worker.h"

namespace bc {

SerialWorker::~SerialWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialWorker::post(Job job, double bound)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (bound > 0.0) {
            const double limit = bound + kWeightSlack;
            // Stops as soon as the total fits, so only the oldest droppable jobs go. Example:
            // bound 1.0, queued 0.9, new job 0.3: droppable jobs are erased from the front until
            // queued plus 0.3 is at most 1.0 plus the slack. Non-droppable jobs stay, so the bound
            // can still be exceeded.
            for (auto it = m_queue.begin(); it != m_queue.end() && m_queuedWeight + job.weight > limit;) {
                if (it->job.droppable) {
                    m_queuedWeight -= it->job.weight;
                    ++m_droppedJobs;
                    m_droppedWeight += it->job.weight;
                    it = m_queue.erase(it);
                } else {
                    ++it;
                }
            }
        }
        m_queuedWeight += job.weight;
        m_queue.push_back({++m_posted, std::move(job)});
        // Created under the lock, so two first posts cannot both start a thread.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { loop(); });
    }
    m_wake.notify_one();
}

double SerialWorker::pendingWeight() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queuedWeight + m_runningWeight;
}

void SerialWorker::drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const uint64_t last = m_posted;
    // Jobs run in posting order and the queue keeps it, so the oldest job
    // still waiting or running tells whether any up to `last` is left.
    m_done.wait(lock, [this, last] {
        return (m_queue.empty() || m_queue.front().seq > last) && !(m_busy && m_runningSeq <= last);
    });
}

bool SerialWorker::idle() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.empty() && !m_busy;
}

uint64_t SerialWorker::droppedJobs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_droppedJobs;
}

double SerialWorker::droppedWeight() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_droppedWeight;
}

void SerialWorker::loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        if (m_quit)
            return;
        Job job = std::move(m_queue.front().job);
        m_runningSeq = m_queue.front().seq;
        m_queue.pop_front();
        // Set to exactly zero when the queue empties, so rounding from repeated adds and subtracts
        // does not build up.
        m_queuedWeight = m_queue.empty() ? 0.0 : m_queuedWeight - job.weight;
        m_runningWeight = job.weight;
        m_busy = true;
        // m_busy and m_runningSeq keep drain() waiting while the job runs unlocked.
        lock.unlock();
        try {
            if (job.run)
                job.run();
        } catch (...) {
            // A failing job must not take the library down; its data is lost.
        }
        job.run = nullptr; // release captured buffers outside the lock
        lock.lock();
        m_busy = false;
        m_runningWeight = 0.0;
        m_done.notify_all();
    }
}

} // namespace bc
