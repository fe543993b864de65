// bench_afedri_flood [--seconds S]: how fast the SDR Interface window's controller reads a
// flood of AFEDRI name and clock replies from a receiver that never reads what it is sent.
//
// The tests' HostilePeer (a thread of its own with a blocking socket) accepts the controller's
// connection on 127.0.0.1 and writes "AFEDRI-SDR" name replies, each followed by an 80 MHz
// clock reply, as fast as they are taken; it reads nothing.  The controller runs with its
// real socket and the real library, its periodic timers held off.  For S seconds (2 by
// default) of the wall clock a 5 ms timer watches the event loop.  Prints the names the
// controller read and how many a second, the bytes the link wrote (4 for the name request, 4
// for each clock request), the most it held unsent, the event loop's longest stall, the
// resident memory before and after, and what the window would show.
#include "common/bench_tools.h"

#include "engine/BeaconCore.h"
#include "model/PreferencesCodec.h"
#include "model/PreferencesRecord.h"
#include "sdr/SdrController.h"
#include "sdr/SdrSocket.h"

#include "HostilePeer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <sys/ioctl.h>

#include <algorithm>
#include <cstdio>

namespace {

// One ASCP reply of a control item: length and type 0, the item, the payload.
QByteArray reply(quint16 item, const QByteArray &payload)
{
    const int length = 4 + int(payload.size());
    return QByteArray(1, char(length & 0xff)) + char((length >> 8) & 0x1f) + char(item & 0xff) + char(item >> 8)
           + payload;
}

// Resident memory of this process in kB (0 where /proc has none).
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double seconds = 2.0;
    if (!bench::Options("[--seconds S]").number("--seconds", seconds).parse(argc, argv))
        return 2;

    BeaconCore core{QStringLiteral(BEACONCORE_LIB)};
    PreferencesRecord prefs;
    PreferencesCodec::setDefaults(prefs);
    SdrController::Periods quiet;
    quiet.keepAliveMs = quiet.readoutMs = quiet.autoSaveMs = quiet.restartStepMs = quiet.watchdogMs = 3600 * 1000;
    SdrController controller(
        core, prefs, [] {}, nullptr, quiet);
    int listsBuilt = 0;
    QObject::connect(&controller, &SdrController::ratesChanged, [&] { ++listsBuilt; });
    qint64 written = 0;
    QObject::connect(&controller.socket(), &QIODevice::bytesWritten, [&](qint64 n) { written += n; });

    QByteArray clock(1, '\0');
    for (int k = 0; k < 4; ++k)
        clock.append(char((80000000u >> (8 * k)) & 0xff));
    const QByteArray pattern = reply(0x0001, QByteArray("AFEDRI-SDR") + '\0') + reply(0x00B0, clock);
    HostilePeer receiver(pattern);
    const long rssBefore = residentKb();
    controller.setAddressText(QStringLiteral("127.0.0.1"));
    controller.setPortText(QString::number(receiver.port()));
    controller.connectPressed();

    QElapsedTimer wall;
    wall.start();
    qint64 last = 0, longest = 0, mostQueued = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = wall.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        mostQueued = std::max(mostQueued, controller.socket().bytesToWrite());
    });
    tick.start(5);
    while (wall.elapsed() < qint64(seconds * 1000))
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    longest = std::max(longest, wall.elapsed() - last);
    tick.stop();

    // Read: what the peer wrote less what still waits in the kernel and in the socket.
    int inKernel = 0;
    const qintptr fd = controller.socket().socketDescriptor();
    if (fd < 0 || ::ioctl(int(fd), FIONREAD, &inKernel) != 0)
        inKernel = 0;
    const qint64 unread = inKernel + controller.socket().bytesAvailable();
    const double names = double(qint64(receiver.bytesWritten()) - unread) / double(pattern.size());
    const long rssAfter = residentKb();
    const QString status = controller.statusText(), shown = controller.interfaceText();
    receiver.stop();

    std::printf("AFEDRI name flood for %.1f s: %.0f names read, %.0f names/s\n", seconds, names, names / seconds);
    std::printf("bytes written by the link: %lld (name request 4, each clock request 4); at most %lld unsent\n",
                static_cast<long long>(written), static_cast<long long>(mostQueued));
    std::printf("longest event-loop stall: %lld ms; rate lists built: %d; RSS %ld -> %ld kB\n",
                static_cast<long long>(longest), listsBuilt, rssBefore, rssAfter);
    std::printf("status \"%s\", %s\n", qPrintable(status), qPrintable(shown));
    return 0;
}
