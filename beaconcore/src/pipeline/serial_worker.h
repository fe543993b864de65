// SerialWorker: one thread that runs posted jobs strictly in order.  Data
// jobs carry a weight (seconds of signal); the queue's pending weight is what
// the readiness answers are made of, and a bound passed to post() drops the
// oldest droppable jobs that have not started yet, counting them.
//
// Owned by a pipeline; post()/drain()/pendingWeight() may be called from any
// thread, jobs run on the worker's own thread (started at the first post).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace bc {

class SerialWorker {
public:
    struct Job {
        std::function<void()> run;
        double weight = 0.0;    // seconds of signal this job carries
        bool droppable = false; // data that may be dropped when overloaded
    };

    // Weights are sums of fractions of a second and carry rounding: a bound
    // and a readiness answer both allow this much over, so that they agree.
    static constexpr double kWeightSlack = 1e-9;

    SerialWorker() = default;
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    // Queue a job.  bound > 0: first drop the oldest droppable jobs not yet
    // started until the queued weight plus this job's fits within bound.
    void post(Job job, double bound = 0.0);
    // Weight queued plus the weight of the job running now.
    double pendingWeight() const;
    // Block until every job posted so far has run (or was dropped); jobs
    // posted meanwhile by other threads are not waited for.
    void drain();
    bool idle() const;
    uint64_t droppedJobs() const;
    double droppedWeight() const;

private:
    struct Queued {
        uint64_t seq; // order of posting, from 1
        Job job;
    };
    void loop();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Queued> m_queue;
    uint64_t m_posted = 0;     // seq of the newest job posted
    uint64_t m_runningSeq = 0; // seq of the job running now (valid while m_busy)
    double m_queuedWeight = 0.0;
    double m_runningWeight = 0.0;
    bool m_busy = false;
    bool m_quit = false;
    uint64_t m_droppedJobs = 0;
    double m_droppedWeight = 0.0;
    std::thread m_thread;
};

} // namespace bc
