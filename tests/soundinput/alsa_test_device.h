// A sound input without hardware for tests: an ALSA user-space PCM of type
// "file" named "mdgps_test" (slave "null", capture read from a FIFO), defined
// in a temporary HOME's .asoundrc for this test process only, and a writer
// thread that plays 16-bit mono samples into the FIFO at 44100 samples/s of
// wall-clock time, once or over and over.  A second such card, "mdgps_test_b" (second()), with its
// own FIFO and writer, serves tests that want one card beside another; the
// first card is also listed under a second name, "mdgps_test_alias" (a plug
// over it), as a real card is under its hardware name and "sysdefault".
// While nobody captures, the writer drops what does not fit
// (a sound card's audio is lost when nobody listens), so the samples a
// capture reads are those of the moment it reads them.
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

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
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

    // From now on, plays samples (then silence), sample k at about
    // startUnix + k / 44100 s; startUnix is the wall-clock second the
    // content starts at (the call waits for it).
    void play(std::vector<int16_t> samples, int64_t startUnix)
    {
        std::this_thread::sleep_until(std::chrono::system_clock::time_point(std::chrono::seconds(startUnix)));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samples = std::move(samples);
        m_startUnix = startUnix;
        m_looping = false;
        m_contentDropped = 0;
        m_contentPlayed = false;
    }

    // The period holding the last sample given to play() has gone to the card
    // (or was dropped, see contentDropped()): the content has played to its end.
    bool contentPlayed() const { return m_contentPlayed; }

    // Periods of the content given to play() that found the FIFO full (no
    // capture reading in time) and never reached the card: a decode missing
    // after such a loss is the machine's, not the program's.
    int64_t contentDropped() const { return m_contentDropped; }

    // From now on, plays samples over and over (a tone of whole cycles
    // loops without a seam) until silence() or play(): for as long as a test
    // takes, however slow the machine.
    void loop(std::vector<int16_t> samples)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samples = std::move(samples);
        m_startUnix = int64_t(std::time(nullptr));
        m_looping = !m_samples.empty();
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
    void silence()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samples.clear();
        m_looping = false;
    }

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

    void run()
    {
        using namespace std::chrono;
        // The PCM reads the FIFO one 1024-frame period at a time and takes a
        // short read as a whole period: writes are whole periods (2048 bytes,
        // atomic on a pipe), so that every read finds complete periods.
        constexpr int kChunk = 1024;
        std::vector<int16_t> chunk(kChunk);
        const auto epoch = system_clock::now();
        int64_t written = 0; // chunks since epoch
        while (!m_quit) {
            std::this_thread::sleep_for(milliseconds(5));
            const auto now = system_clock::now();
            const int64_t due = int64_t(duration<double>(now - epoch).count() * kRate) / kChunk;
            for (; written < due && !m_quit; ++written) {
                const double t = duration<double>(epoch.time_since_epoch()).count() + double(written * kChunk) / kRate;
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_paused || m_fd < 0)
                    continue; // stalled or ended: the period is never written
                const int64_t first = std::llround((t - double(m_startUnix)) * kRate);
                const int64_t n = int64_t(m_samples.size());
                for (int i = 0; i < kChunk; ++i) {
                    int64_t k = first + i;
                    if (m_looping)
                        k = ((k % n) + n) % n;
                    chunk[std::size_t(i)] = k >= 0 && k < n ? m_samples[std::size_t(k)] : 0;
                }
                // Full pipe: nobody captures; the period is lost.
                const ssize_t put = ::write(m_fd, chunk.data(), chunk.size() * sizeof(int16_t));
                if (m_looping || first >= n || first + kChunk <= 0)
                    continue;
                if (put < 0)
                    ++m_contentDropped;
                if (first + kChunk >= n)
                    m_contentPlayed = true;
            }
        }
    }

    const char *m_name;
    QTemporaryDir m_dir;
    QString m_fifo;
    int m_fd = -1;
    std::mutex m_mutex;
    std::vector<int16_t> m_samples;
    int64_t m_startUnix = 0;
    bool m_looping = false;
    std::atomic<int64_t> m_contentDropped{0};
    std::atomic<bool> m_contentPlayed{false};
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_paused{false};
    std::thread m_thread;
};

} // namespace testsupport
