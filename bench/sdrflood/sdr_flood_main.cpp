// bench_sdr_flood [seconds]: how long a receiver that floods alternating name replies holds
// the user-interface thread.
//
// A fake receiver on 127.0.0.1 (the tests' HostilePeer: a thread of its own with a blocking
// socket) accepts the SDR Interface window's control connection and writes "NetSDR" and "SDR-IP" name replies back
// and forth as fast as they are taken, for the given seconds (5 by default). The window's
// controller runs with its real socket, its real timers and the real library; a combo box
// and a label, refilled on its signals as the window does, stand for the window's widgets.
// A 5 ms timer watches the event loop: the longest gap between two of its ticks is the
// longest stall. At the end the fake receiver closes the connection and, once everything
// it sent has been read, the name shown is compared with the last one sent.
#include "engine/BeaconCore.h"
#include "model/PreferencesCodec.h"
#include "model/PreferencesRecord.h"
#include "sdr/SdrController.h"
#include "sdr/SdrSocket.h"

#include "HostilePeer.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// One ASCP name reply: length and type (0x000B), the item (0x0001), the name and its NUL.
QByteArray nameReply(const char *name)
{
    const QByteArray body = QByteArray("\x01\x00", 2) + QByteArray(name) + '\0';
    const int length = 2 + int(body.size());
    return QByteArray(1, char(length & 0xFF)) + char((length >> 8) & 0x1F) + body;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;

    BeaconCore core{QStringLiteral(BEACONCORE_LIB)};
    PreferencesRecord prefs;
    PreferencesCodec::setDefaults(prefs);
    SdrController controller(core, prefs, [] {});
    QComboBox rates;
    QLabel interfaceLabel;
    int listsBuilt = 0;
    QObject::connect(&controller, &SdrController::ratesChanged, [&] {
        ++listsBuilt;
        rates.clear();
        rates.addItems(controller.rateRows());
        rates.setCurrentIndex(controller.selectedRow());
    });
    QObject::connect(&controller, &SdrController::textsChanged,
                     [&] { interfaceLabel.setText(controller.interfaceText()); });

    HostilePeer receiver(nameReply("NetSDR") + nameReply("SDR-IP"));
    controller.setAddressText(QStringLiteral("127.0.0.1"));
    controller.setPortText(QString::number(receiver.port()));
    controller.connectPressed();

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(5);
    while (clock.elapsed() < qint64(seconds * 1000))
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    longest = std::max(longest, clock.elapsed() - last);
    tick.stop();
    receiver.finish();
    while (!receiver.writingDone())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const std::uint64_t names = receiver.bytesWritten() / 11; // both replies are 11 bytes long

    // Everything sent is read once the link has reported the closed connection and holds no
    // byte; the turn after that shows the last name.
    QDeadlineTimer deadline(30000);
    while (!(controller.statusText().startsWith(QStringLiteral("Error: ")) && controller.socket().bytesAvailable() == 0)
           && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    for (int k = 0; k < 3; ++k)
        QApplication::processEvents();
    receiver.stop();
    const char *lastSent = names % 2 == 1 ? "NetSDR" : "SDR-IP";

    std::printf("alternating name flood for %.1f s: %llu names, %d rate lists built\n", seconds,
                static_cast<unsigned long long>(names), listsBuilt);
    std::printf("longest event-loop stall: %lld ms\n", static_cast<long long>(longest));
    std::printf("name shown: \"%s\" (last sent: %s), rows: %s\n", qPrintable(interfaceLabel.text()), lastSent,
                qPrintable(controller.rateRows().join(QStringLiteral(", "))));
    return 0;
}
