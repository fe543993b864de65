// bench_sound_input [--rounds N] [--look-cost SECONDS]: the live sound input's
// own times on the ALSA test cards, each round on a fresh capture of a tone:
//   ended   - the source ends (its writer closes the FIFO) until lost() says so;
//   stall   - the card stalls (nothing more written) until lost() says so;
//   stop    - Stop right after the stall was noticed (its close is held by the
//             stalled read and finishes in the background);
//   other   - Start on the second card while the stalled one still holds its close;
//   restart - Start on the same card after a loss by PortAudio's finished
//             callback (the background thread's close of the lost stream may
//             still run), until it returns;
//   same-waiting - the card stops answering and Stop comes before that is
//             noticed (its close is held by the stalled read): the window's
//             Start on the same card as it was made before, StopSoundInput
//             and StartSoundInput, which waits for the close (and then
//             refuses: still closing), until it returns;
//   same-nowait - the same Start as the window makes it now, StopSoundInput
//             and sound_input_start_nowait, until it returns (still closing:
//             the capture begins when the card lets go);
//   same-begins - from the card answering again until that capture began;
//   stop-running - Stop a second into a capture of the tone with the widest plan
//             that USB audio holds (40 channels at 0.5 kHz, 80 demodulators):
//             it returns once the capture's last audio is decoded.
// Prints each round's figures and the smallest, median and largest, in ms.
// With --look-cost, first the processor time of the sound input's background
// thread (its looks at the capture and the drain of the ring into a sink that
// only counts) over a capture of SECONDS of the tone, from the scheduler's
// account of that thread: ms of processor a second of capture, % of a core.
#include "alsa_test_device.h"
#include "sound_device_row.h"

#include "beaconcore.h"
#include "core/engine.h"
#include "input/sound_input.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::AlsaTestDevice;
using Clock = std::chrono::steady_clock;

std::vector<int16_t> tone(double seconds)
{
    std::vector<int16_t> s(std::size_t(seconds * AlsaTestDevice::kRate));
    for (std::size_t k = 0; k < s.size(); ++k)
        s[k] = int16_t(std::lround(5000 * std::sin(2 * M_PI * 1000 * double(k) / AlsaTestDevice::kRate)));
    return s;
}

// Polls `done` every 0.2 ms for at most 20 s; the ms it took, or -1.
template<typename F>
double msUntil(F done)
{
    const auto t0 = Clock::now();
    while (!done()) {
        if (Clock::now() - t0 > std::chrono::seconds(20))
            return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

template<typename F>
double msOf(F f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

bool capturing() { return msUntil([] { return GetCurrentInputVolume() > 4000; }) >= 0; }

QSet<QString> threadIds()
{
    const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(ids.begin(), ids.end());
}

// Nanoseconds the thread has run on a processor (its schedstat), or -1.
double ranNs(const QString &tid)
{
    QFile f(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().split(' ').value(0).toDouble();
}

// The processor time of a SoundInput's own background thread over a capture
// of `seconds` on the card at `row`; false when it could not be measured.
bool lookCost(double seconds)
{
    uint64_t samples = 0;
    bc::SoundInput input([&samples](const int16_t *, std::size_t n, double) { samples += n; }, [] { return 0.0; },
                         [] {});
    const int64_t row =
        soundDeviceRowAmong(AlsaTestDevice::kName, input.buildDeviceList(),
                            [&input](int64_t i, uint32_t *info, char *name) { input.deviceInfo(i, info, name); });
    const QSet<QString> before = threadIds();
    input.createThread();
    const QSet<QString> loop = threadIds() - before;
    if (row < 0 || loop.size() != 1 || input.start(row) != 0
        || msUntil([&input] { return input.volume() > 4000; }) < 0) {
        std::fprintf(stderr, "look cost: no capture to measure\n");
        return false;
    }
    const QString tid = *loop.begin();
    const double ran0 = ranNs(tid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double ran1 = ranNs(tid);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const bool lost = input.lost();
    input.stop();
    if (ran0 < 0 || ran1 < 0 || lost) {
        std::fprintf(stderr, "look cost: the thread's account could not be read, or the card was lost\n");
        return false;
    }
    std::printf("look-cost: background thread %.1f ms of processor over %.1f s of capture: %.3f ms/s, %.3f %% of a "
                "core (%llu samples handed over)\n",
                (ran1 - ran0) * 1e-6, wall, (ran1 - ran0) * 1e-6 / wall, (ran1 - ran0) * 1e-7 / wall,
                static_cast<unsigned long long>(samples));
    input.quit();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 5;
    double lookSeconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--look-cost") == 0 && i + 1 < argc)
            lookSeconds = std::max(1.0, std::atof(argv[++i]));
    }
    if (!AlsaTestDevice::instance().install()) {
        std::fprintf(stderr, "cannot set up the ALSA test cards\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    AlsaTestDevice &card = AlsaTestDevice::instance();
    AlsaTestDevice &other = AlsaTestDevice::second();
    const int64_t row = soundDeviceRow(card.name());
    const int64_t otherRow = soundDeviceRow(other.name());
    if (row < 0 || otherRow < 0) {
        std::fprintf(stderr, "the ALSA test cards are not listed\n");
        return 1;
    }
    const int64_t at = int64_t(std::time(nullptr)) + 1;
    std::thread second([&] { other.play(tone(3600), at); });
    card.play(tone(3600), at);
    second.join();
    if (lookSeconds > 0 && !lookCost(lookSeconds))
        return 1;
    CreateDgpsBackgroundThread();
    bc::SoundInput &sound = bc::Engine::instance().sound();

    std::map<std::string, std::vector<double>> figures;
    const auto note = [&](const char *what, double ms) {
        figures[what].push_back(ms);
        std::printf(" %s %.2f", what, ms);
    };
    for (int r = 0; r < rounds; ++r) {
        std::printf("round %d:", r + 1);
        // An ended source.
        if (StartSoundInput(row) != 0 || !capturing())
            return 1;
        card.endSource();
        note("ended", msUntil([] { return sound_input_lost() == 1; }));
        StopSoundInput();
        card.restore();

        // A stall, Stop, and Start on the other card beside it.
        if (StartSoundInput(row) != 0 || !capturing())
            return 1;
        card.pause();
        note("stall", msUntil([] { return sound_input_lost() == 1; }));
        note("stop", msOf([] { StopSoundInput(); }));
        int64_t status = -1;
        note("other", msOf([&] { status = StartSoundInput(otherRow); }));
        if (status != 0 || !capturing())
            return 1;
        StopSoundInput();
        card.resume();
        msUntil([] { return bc::SoundInput::closesPending() == 0; });

        // A loss by the finished callback, and a restart at once.
        if (StartSoundInput(row) != 0 || !capturing())
            return 1;
        sound.streamFinished();
        msUntil([&] { return !sound.streamOpen(); });
        StopSoundInput();
        note("restart", msOf([&] { status = StartSoundInput(row); }));
        if (status != 0 || !capturing())
            return 1;
        StopSoundInput();

        // The card stops answering just before Stop: never noticed as a stall here.
        bc::SoundInput::Limits quiet;
        quiet.silentAfterDelivery = 3600;
        sound.setLimits(quiet);
        if (StartSoundInput(row) != 0 || !capturing())
            return 1;
        card.pause();
        msUntil([&] { return card.readerBlocked(); });
        StopSoundInput();
        note("same-waiting", msOf([&] {
                 StopSoundInput();
                 status = StartSoundInput(row);
             }));
        if (status != BEACONCORE_SOUND_STILL_CLOSING)
            return 1;
        note("same-nowait", msOf([&] {
                 StopSoundInput();
                 status = sound_input_start_nowait(row, 3000);
             }));
        if (status != BEACONCORE_SOUND_STARTING)
            return 1;
        card.resume();
        note("same-begins", msUntil([] { return sound_input_start_status() != BEACONCORE_SOUND_STARTING; }));
        if (sound_input_start_status() != 0 || !capturing())
            return 1;
        StopSoundInput();
        sound.setLimits({});

        // Stop while the card delivers to a full audio plan.
        clear_audio_demods();
        for (int k = 1; k <= 40; ++k) {
            set_up_audio_demod(100, 283.0, 283.0 + 0.5 * k);
            set_up_audio_demod(200, 283.0, 283.0 + 0.5 * k);
        }
        if (StartSoundInput(row) != 0 || !capturing())
            return 1;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        note("stop-running", msOf([] { StopSoundInput(); }));
        clear_audio_demods();
        std::printf("\n");
    }
    for (auto &[what, ms] : figures) {
        std::sort(ms.begin(), ms.end());
        std::printf("%-12s min %8.2f  median %8.2f  max %8.2f ms\n", what.c_str(), ms.front(), ms[ms.size() / 2],
                    ms.back());
    }
    QuitDgpsStuff();
    return 0;
}
