// bench_sdr_flood [seconds]: how long a receiver that floods alternating name replies holds
// the user-interface thread.
//
// A fake receiver on 127.0.0.1 (a thread of its own with a blocking socket) accepts the SDR
// Interface window's control connection and writes "NetSDR" and "SDR-IP" name replies back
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

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// One ASCP name reply: length and type (0x000B), the item (0x0001), the name and its NUL.
QByteArray nameReply(const char *name)
{
    const QByteArray body = QByteArray("\x01\x00", 2) + QByteArray(name) + '\0';
    const int length = 2 + int(body.size());
    return QByteArray(1, char(length & 0xFF)) + char((length >> 8) & 0x1F) + body;
}

class FloodingReceiver {
public:
    FloodingReceiver()
    {
        while (m_chunk.size() < 64 * 1024)
            m_chunk += nameReply("NetSDR") + nameReply("SDR-IP");
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(m_listen, 1) == 0) {
            socklen_t len = sizeof a;
            ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
            m_port = ntohs(a.sin_port);
        }
        m_thread = std::thread([this] { run(); });
    }
    ~FloodingReceiver() { stop(); }
    quint16 port() const { return m_port; }
    std::uint64_t written() const { return m_written.load(); }
    // Ends the flood cleanly: the end of the stream follows what was written (a close with
    // unread bytes would reset the connection and drop what the client has not read).
    void finish() { m_finish = true; }
    bool writingDone() const { return m_writingDone.load(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
    }

private:
    bool ready(int fd, short events)
    {
        while (!m_stop) {
            pollfd p{fd, events, 0};
            if (::poll(&p, 1, 20) > 0)
                return true;
        }
        return false;
    }
    void run()
    {
        if (!ready(m_listen, POLLIN))
            return;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        std::size_t at = 0;
        while (!m_finish && ready(fd, POLLOUT)) {
            const ssize_t n =
                ::send(fd, m_chunk.constData() + at, std::size_t(m_chunk.size()) - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                break;
            m_written += std::uint64_t(n);
            at = (at + std::size_t(n)) % std::size_t(m_chunk.size());
        }
        ::shutdown(fd, SHUT_WR);
        m_writingDone = true;
        char sink[4096];
        while (ready(fd, POLLIN) && ::recv(fd, sink, sizeof sink, 0) > 0) {
        }
        ::close(fd);
    }

    QByteArray m_chunk;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_written{0};
    std::atomic<bool> m_finish{false};
    std::atomic<bool> m_writingDone{false};
    std::thread m_thread;
};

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

    FloodingReceiver receiver;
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
    const std::uint64_t names = receiver.written() / 11; // both replies are 11 bytes long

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
