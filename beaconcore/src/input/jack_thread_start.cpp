#include "input/jack_thread_start.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <dlfcn.h>
#include <pthread.h>

namespace bc {

namespace {

std::atomic<int64_t> g_started{0};

// What the new thread is to run, and the creator's wait for it to begin.
struct Launch {
    void *(*routine)(void *);
    void *arg;
    std::mutex mutex;
    std::condition_variable began;
    bool running = false;
};

void *runLaunched(void *p)
{
    auto *launch = static_cast<Launch *>(p);
    void *(*routine)(void *) = launch->routine;
    void *arg = launch->arg;
    {
        // Told under the lock: the creator cannot return, and its Launch
        // go, before this thread is done with it.
        std::lock_guard<std::mutex> lock(launch->mutex);
        launch->running = true;
        launch->began.notify_one();
    }
    return routine(arg);
}

} // namespace

int createThreadWhenRunning(pthread_t *thread, const pthread_attr_t *attributes, void *(*routine)(void *), void *arg)
{
    Launch launch{routine, arg, {}, {}, false};
    const int failed = ::pthread_create(thread, attributes, &runLaunched, &launch);
    if (failed)
        return failed; // the JACK library reports it, or tries without real-time scheduling
    std::unique_lock<std::mutex> lock(launch.mutex);
    launch.began.wait(lock, [&launch] { return launch.running; });
    g_started.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void *loadedJackFunction(const char *name)
{
    void *jack = ::dlopen("libjack.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!jack)
        return nullptr;
    void *function = ::dlsym(jack, name);
    ::dlclose(jack); // PortAudio still holds it
    return function;
}

void startJackThreadsWhenRunning()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using Creator = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
        using SetCreator = void (*)(Creator);
        if (auto set = reinterpret_cast<SetCreator>(loadedJackFunction("jack_set_thread_creator")))
            set(&createThreadWhenRunning);
    });
}

int64_t jackThreadsStarted() { return g_started.load(std::memory_order_relaxed); }

} // namespace bc
