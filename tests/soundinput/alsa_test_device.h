// A sound input without hardware for tests: an ALSA user-space PCM of type
// "file" named "mdgps_test" (slave "null", capture read from a FIFO), defined
// in a temporary HOME's .asoundrc for this test process only, and a writer
// thread that plays 16-bit mono samples into the FIFO at 44100 samples/s of
// the monotonic clock, once or over and over.  A second such card, "mdgps_test_b" (second()), with its
// own FIFO and writer, serves tests that want one card beside another; the
// first card is also listed under a second name, "mdgps_test_alias" (a plug
// over it), as a real card is under its hardware name and "sysdefault".
// While nobody captures, the writer drops what does not fit
// (a sound card's audio is lost when nobody listens), so the samples a
// capture reads are those of the moment it reads them.
//
// The capture reads the FIFO as fast as the writer fills it (the "null" slave
// has no clock): the writer is the card's clock, and a capture blocks in its
// read while the writer is late.  A card's hardware delivers however busy the
// machine, and a sound server asks for a real-time priority to come close, so
// the writer asks for one too (granted where the process may have it: root,
// or a real-time limit); it never waits for the test's thread (the content and
// the FIFO change hands under a lock it only tries), and it tells how late it
// has been (largestLag(); describe() gives the card's whole side in words for
// a test's failure message).  Where no real-time priority is granted, a busy
// machine may still hold the writer back, as it may a sound server, and the
// library's own rule must not take that for a stalled card.
//
// Content handed over (play(), loop()) starts with the next period the writer
// puts into the FIFO, wherever the wall clock is by then.
//
// install() must run in main() before anything initialises ALSA (PortAudio
// reads the configuration once).  The FIFO stays open for writing for the
// whole process, so that opening the PCM never waits for a writer.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class AlsaTestDevice {
public:
    static constexpr const char *kName = "mdgps_test";
    static constexpr const char *kSecondName = "mdgps_test_b";
    static constexpr const char *kAliasName = "mdgps_test_alias"; // the first card's second name
    static constexpr int kRate = 44100;

    static AlsaTestDevice &instance()
    {
        static AlsaTestDevice device(kName);
        return device;
    }
    static AlsaTestDevice &second()
    {
        static AlsaTestDevice device(kSecondName);
        return device;
    }

    // Creates both cards' folders, FIFOs and .asoundrc, and points HOME at
    // them (called on instance()).
    bool install()
    {
        AlsaTestDevice &other = second();
        if (!m_dir.isValid() || !prepare() || !other.prepare())
            return false;
        const QByteArray rc = pcmDefinition() + other.pcmDefinition() + QByteArray("pcm.") + kAliasName
                              + " {\n    type plug\n    slave.pcm \"" + m_name + "\"\n}\n";
        QFile f(m_dir.filePath(QStringLiteral(".asoundrc")));
        if (!f.open(QIODevice::WriteOnly) || f.write(rc) != rc.size())
            return false;
        f.close();
        ::setenv("HOME", QFile::encodeName(m_dir.path()).constData(), 1);
        // PortAudio's JACK host API would otherwise try to start a JACK server
        // (a forked jackd) each time it lists the devices: the tests want
        // the ALSA devices alone.
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        m_thread = std::thread([this] { run(); });
        other.m_thread = std::thread([&other] { other.run(); });
        return true;
    }

    const char *name() const { return m_name; }

    // Once the wall clock has reached notBeforeUnix (the call waits for it;
    // 0: at once), plays samples, then silence: sample 0 goes in the next
    // period written to the FIFO, sample k k / 44100 s of the card's clock
    // later, however late the call comes, so no part of the content is cut.
    void play(std::vector<int16_t> samples, int64_t notBeforeUnix = 0)
    {
        if (notBeforeUnix > 0)
            std::this_thread::sleep_until(std::chrono::system_clock::time_point(std::chrono::seconds(notBeforeUnix)));
        handOver(std::move(samples), false);
    }

    // The period holding the last sample given to play() has gone to the card
    // (or was dropped, see contentDropped()): the content has played to its end.
    bool contentPlayed() const { return m_playedGeneration.load() == m_generation.load(); }

    // Periods of the content given to play() that found the FIFO full while a
    // capture had the card open (it did not read in time) and never reached
    // it: a decode missing after such a loss is the machine's, not the
    // program's.  Periods nobody could read are not counted.
    int64_t contentDropped() const
    {
        return m_writerGeneration.load() == m_generation.load() ? m_contentDropped.load() : 0;
    }

    // The UTC time (Unix seconds) at which the writer put the first period of
    // the content given to play() last into the FIFO, or dropped it: when its
    // sample 0 reached the card.  0 until then.
    double contentStartedAt() const
    {
        return m_writerGeneration.load() == m_generation.load() ? m_contentStartedAt.load() : 0.0;
    }

    // The most the writer has been behind the card's clock since the last
    // content was handed over (seconds), and whether it runs at a real-time
    // priority: how far the test card itself kept a capture waiting.
    double largestLag() const { return m_largestLag.load(); }
    bool realTime() const { return m_realTime.load(); }

    // From now on, plays samples over and over (a tone of whole cycles
    // loops without a seam) until silence() or play(): for as long as a test
    // takes, however slow the machine.
    void loop(std::vector<int16_t> samples)
    {
        const bool looping = !samples.empty();
        handOver(std::move(samples), looping);
    }

    // From now on, a tone of hz (whole hertz: one second of whole cycles,
    // looped) at this amplitude, for as long as a test takes.
    void loopTone(int hz, double amplitude)
    {
        std::vector<int16_t> oneSecond(std::size_t{kRate});
        for (std::size_t k = 0; k < oneSecond.size(); ++k)
            oneSecond[k] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(k) / kRate)));
        loop(std::move(oneSecond));
    }

    // Stops the content: silence from now on.
    void silence() { handOver({}, false); }

    // A device that stalls: nothing more is written, the FIFO stays open, so
    // a capture blocks in its read.  resume() writes again.
    void pause() { m_paused = true; }
    void resume() { m_paused = false; }

    // A source that ends: the writer closes the FIFO, so a capture reads its
    // end.  restore() opens it again (as the next test wants it).
    void endSource()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool restore()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!QFile::exists(m_fifo) && ::mkfifo(QFile::encodeName(m_fifo).constData(), 0600) != 0)
            return false;
        if (m_fd < 0)
            m_fd = openWriter();
        m_paused = false;
        return m_fd >= 0;
    }

    // The card's capture file is gone (as a device whose node went away
    // after it was listed): opening it fails.  restore() brings it back.
    void removeFifo()
    {
        endSource();
        ::unlink(QFile::encodeName(m_fifo).constData());
    }
    QString fifoPath() const { return m_fifo; }

    // Some thread of this process sits in read(2) on this card's FIFO: a
    // capture blocked on a stalled card, seen by the kernel.
    bool readerBlocked() const
    {
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile call(tasks.filePath(tid) + QStringLiteral("/syscall"));
            if (!call.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> f = call.readAll().trimmed().split(' ');
            if (f.size() < 2 || f[0] != "0") // 0: read on x86-64
                continue;
            bool ok = false;
            const int fd = int(f[1].toLongLong(&ok, 16));
            if (ok && QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd)) == m_fifo)
                return true;
        }
        return false;
    }

    QString folder() const { return m_dir.path(); }

    // The card's side of a wait that gave up, in words: how late its writer
    // has been, the played content a capture did not read in time, whether
    // the content has played, whether it is paused and a capture is blocked in
    // its read now.  A writer seconds late kept the capture waiting (the
    // machine's fault); a punctual one did not (the program's).
    std::string describe() const
    {
        std::ostringstream s; // the classic locale: a decimal point under any user locale
        s << m_name << ": its writer at most " << largestLag() << " s late since the content was handed over ("
          << (realTime() ? "at" : "without") << " a real-time priority), " << contentDropped()
          << " periods of played content a capture did not read in time, "
          << "the last content handed over played to its end: " << (contentPlayed() ? "yes" : "no")
          << (m_paused ? ", paused" : "")
          << ", a capture blocked in its read now: " << (readerBlocked() ? "yes" : "no");
        return s.str();
    }

    ~AlsaTestDevice()
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    explicit AlsaTestDevice(const char *name) : m_name(name) {}

    bool prepare()
    {
        if (!m_dir.isValid())
            return false;
        m_fifo = m_dir.filePath(QStringLiteral("capture.fifo"));
        if (::mkfifo(QFile::encodeName(m_fifo).constData(), 0600) != 0)
            return false;
        m_fd = openWriter();
        return m_fd >= 0;
    }

    QByteArray pcmDefinition() const
    {
        return QByteArray("pcm.") + m_name
               + " {\n"
                 "    type file\n"
                 "    slave.pcm \"null\"\n"
                 "    file \"/dev/null\"\n"
                 "    infile \""
               + QFile::encodeName(m_fifo)
               + "\"\n"
                 "    format \"raw\"\n"
                 "}\n";
    }

    // The FIFO's writing end on a descriptor number of its own, far above
    // those the sound library opens and closes on its threads, so that a
    // number reused after endSource() is never mistaken for one of theirs.
    int openWriter() const
    {
        const int fd = ::open(QFile::encodeName(m_fifo).constData(), O_RDWR | O_NONBLOCK);
        if (fd < 0)
            return -1;
        const int high = ::fcntl(fd, F_DUPFD, 900);
        ::close(fd);
        return high;
    }

    struct Content {
        std::vector<int16_t> samples;
        bool looping = false;
        int64_t generation = 0;
    };

    void handOver(std::vector<int16_t> samples, bool looping)
    {
        auto content = std::make_shared<Content>();
        content->samples = std::move(samples);
        content->looping = looping;
        std::lock_guard<std::mutex> lock(m_mutex);
        content->generation = m_generation.load() + 1;
        m_next = std::move(content);
        m_generation = m_next->generation;
    }

    // Some descriptor of this process other than the writer's own has the
    // FIFO open: a capture has the card open.  Looked up at most every 0.1 s.
    bool captureOpen()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now < m_captureOpenUntil)
            return m_captureOpenSeen;
        m_captureOpenUntil = now + std::chrono::milliseconds(100);
        m_captureOpenSeen = false;
        const std::string fifo = QFile::encodeName(m_fifo).toStdString();
        DIR *fds = ::opendir("/proc/self/fd");
        if (!fds)
            return false;
        while (const dirent *e = ::readdir(fds)) {
            const int fd = std::atoi(e->d_name);
            if (e->d_name[0] == '.' || fd == m_fd)
                continue;
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 && fifo == std::string(target, std::size_t(n))) {
                m_captureOpenSeen = true;
                break;
            }
        }
        ::closedir(fds);
        return m_captureOpenSeen;
    }

    void run()
    {
        using namespace std::chrono;
        sched_param realTime{};
        realTime.sched_priority = sched_get_priority_min(SCHED_FIFO);
        m_realTime = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &realTime) == 0;
        // The PCM reads the FIFO one 1024-frame period at a time and takes a
        // short read as a whole period: writes are whole periods (2048 bytes,
        // atomic on a pipe), so that every read finds complete periods.
        constexpr int kChunk = 1024;
        const duration<double> period(double(kChunk) / kRate);
        std::vector<int16_t> chunk(kChunk);
        std::shared_ptr<Content> content; // the writer's own; m_next hands the next one over
        int64_t position = 0;             // its next sample
        const auto epoch = steady_clock::now();
        int64_t written = 0; // periods since epoch, written or not
        while (!m_quit) {
            std::this_thread::sleep_for(milliseconds(5));
            // Never waits for the test's thread: it tries again at the next turn.
            std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
            if (!lock.owns_lock())
                continue;
            if (m_next) {
                content = std::move(m_next);
                position = 0;
                m_contentDropped = 0;
                m_contentStartedAt = 0.0;
                m_largestLag = 0;
                m_writerGeneration = content->generation;
            }
            const auto now = steady_clock::now();
            const int64_t due = int64_t((now - epoch) / period);
            if (written < due)
                m_largestLag = std::max(m_largestLag.load(), duration<double>(now - epoch - (written + 1) * period).count());
            for (; written < due && !m_quit; ++written) {
                const int64_t n = content ? int64_t(content->samples.size()) : 0;
                const bool looping = content && content->looping && n > 0;
                const bool ofContent = !looping && position < n;
                if (ofContent && position == 0)
                    m_contentStartedAt = duration<double>(system_clock::now().time_since_epoch()).count();
                for (int i = 0; i < kChunk; ++i) {
                    const int64_t k = looping ? (position + i) % n : position + i;
                    chunk[std::size_t(i)] = k < n ? content->samples[std::size_t(k)] : 0;
                }
                position = looping ? (position + kChunk) % n : std::min(position + kChunk, n);
                if (m_paused || m_fd < 0)
                    continue; // stalled or ended: the period is never written
                // Full pipe: nobody reads in time; the period is lost.
                const ssize_t put = ::write(m_fd, chunk.data(), chunk.size() * sizeof(int16_t));
                if (!ofContent)
                    continue;
                if (put < 0 && captureOpen())
                    ++m_contentDropped;
                if (position >= n)
                    m_playedGeneration = content->generation;
            }
        }
    }

    const char *m_name;
    QTemporaryDir m_dir;
    QString m_fifo;
    int m_fd = -1;
    std::mutex m_mutex;            // m_next and m_fd; the writer only tries it
    std::shared_ptr<Content> m_next; // content handed over, not yet taken by the writer
    std::atomic<int64_t> m_generation{0};       // of the content handed over last
    std::atomic<int64_t> m_writerGeneration{0}; // of the content the writer plays
    std::atomic<int64_t> m_playedGeneration{0}; // of the last content played to its end
    std::atomic<int64_t> m_contentDropped{0};
    std::atomic<double> m_contentStartedAt{0.0};
    std::atomic<double> m_largestLag{0.0};
    std::atomic<bool> m_realTime{false};
    std::chrono::steady_clock::time_point m_captureOpenUntil; // the writer's own
    bool m_captureOpenSeen = false;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_paused{false};
    std::thread m_thread;
};

} // namespace testsupport
