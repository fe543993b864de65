// fake-receiver: runs a FakeAscpReceiver on loopback until killed (Ctrl+C), and
// prints every message the SDR Interface window sends it, so the window can
// be tried without a receiver.
#include "FakeAscpReceiver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>
#include <QTextStream>

namespace {

// One stdout stream shared by the startup line and both signal handlers. Being static, it lives
// through app.exec().
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// "kHz:baud:id[:ebn0]", numbers in the C locale.
bool parseStation(const QString &text, FakeAscpReceiver::Station &station)
{
    // Needs three or four colon-separated fields. ok4 starts true, so a missing Eb/N0 keeps the
    // Station default of 20 dB.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 3 || parts.size() > 4)
        return false;
    const QLocale c = QLocale::c();
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = true;
    station.kHz = c.toDouble(parts[0], &ok1);
    station.baud = c.toInt(parts[1], &ok2);
    station.stationId = c.toInt(parts[2], &ok3);
    if (parts.size() == 4)
        station.ebn0Db = c.toDouble(parts[3], &ok4);
    // Baud must be 100 or 200, and the ID must fit 10 bits (0..1023). On failure the station may
    // be partly filled, and the caller stops without using it.
    return ok1 && ok2 && ok3 && ok4 && (station.baud == 100 || station.baud == 200) && station.stationId >= 0
           && station.stationId < 1024;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fake-receiver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A network ASCP receiver in software on loopback: answers the SDR Interface window and, "
                       "in run mode, streams a band of DGPS stations as UDP I/Q datagrams to it."));
    parser.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("TCP port (0: any free port; default 50000)."),
                                     QStringLiteral("port"), QStringLiteral("50000"));
    const QCommandLineOption addressOpt(QStringLiteral("address"),
                                        QStringLiteral("Loopback address to listen on (default 127.0.0.1)."),
                                        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption nameOpt(QStringLiteral("name"),
                                     QStringLiteral("Interface name reply: NetSDR, SDR-IP, SDR-14, SDR-IQ, AFEDRI-SDR, "
                                                    "AFE822x-SDR or any text (default NetSDR)."),
                                     QStringLiteral("text"), QStringLiteral("NetSDR"));
    const QCommandLineOption clockOpt(QStringLiteral("clock"),
                                      QStringLiteral("Sample clock reply in Hz (default 80000000)."),
                                      QStringLiteral("hz"), QStringLiteral("80000000"));
    const QCommandLineOption udpPortOpt(
        QStringLiteral("udp-port"), QStringLiteral("Destination port of the I/Q datagrams (default: the TCP port)."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption stationOpt(QStringLiteral("station"),
                                        QStringLiteral("A station of the band, kHz:baud:id[:EbN0 dB]; repeat for more "
                                                       "(default 290:100:705 and 295:200:326)."),
                                        QStringLiteral("spec"));
    const QCommandLineOption noNoiseOpt(QStringLiteral("no-noise"), QStringLiteral("Stations without noise."));
    const QCommandLineOption gpsUtcOpt(QStringLiteral("gps-utc"),
                                       QStringLiteral("GPS - UTC seconds in the Z-counts (default 18)."),
                                       QStringLiteral("seconds"), QStringLiteral("18"));
    const QCommandLineOption splitOpt(QStringLiteral("split"), QStringLiteral("Write every reply one byte at a time."));
    const QCommandLineOption nameClockOpt(QStringLiteral("name-and-clock"),
                                          QStringLiteral("Send the clock reply with the name reply, in one write."));
    const QCommandLineOption burstOpt(
        QStringLiteral("burst"),
        QStringLiteral("Send this many bytes of data items just before the name reply, in one write."),
        QStringLiteral("bytes"), QStringLiteral("0"));
    const QCommandLineOption frozenOpt(QStringLiteral("frozen"),
                                       QStringLiteral("Accept run mode but send no datagrams."));
    const QCommandLineOption refuseOpt(QStringLiteral("refuse"),
                                       QStringLiteral("Close every connection as soon as it is accepted."));
    const QCommandLineOption quietOpt(QStringLiteral("quiet"), QStringLiteral("Do not print the messages received."));
    parser.addOptions({portOpt, addressOpt, nameOpt, clockOpt, udpPortOpt, stationOpt, noNoiseOpt, gpsUtcOpt, splitOpt,
                       nameClockOpt, burstOpt, frozenOpt, refuseOpt, quietOpt});
    // QCommandLineParser::process prints help or an error and exits for --help or for an unknown
    // option.
    parser.process(app);

    const QLocale c = QLocale::c();
    bool okPort = false, okClock = false, okUdp = false, okGps = false, okBurst = false;
    // Parsing in the C locale keeps the numbers independent of the user's locale settings.
    const uint port = c.toUInt(parser.value(portOpt), &okPort);
    const uint clock = c.toUInt(parser.value(clockOpt), &okClock);
    const uint udpPort = c.toUInt(parser.value(udpPortOpt), &okUdp);
    const int gpsUtc = c.toInt(parser.value(gpsUtcOpt), &okGps);
    const int burst = c.toInt(parser.value(burstOpt), &okBurst);
    QTextStream err(stderr);
    // The clock is not range-checked beyond fitting an unsigned int, and the GPS–UTC offset
    // accepts any int. Each rejected value exits with status 2.
    if (!okPort || port > 65535 || !okUdp || udpPort > 65535 || !okClock || !okGps || !okBurst || burst < 0) {
        err << "fake-receiver: a number option is out of range\n";
        return 2;
    }
    const QHostAddress address(parser.value(addressOpt));
    // An address that does not parse is null and not loopback, so it is also rejected here.
    if (!address.isLoopback()) {
        err << "fake-receiver: listens on loopback addresses only\n";
        return 2;
    }

    // The object lives on main's stack; when app.exec() returns, its destructor closes the server
    // and the client.
    FakeAscpReceiver fake;
    // The name is converted with toLatin1, so characters outside Latin-1 do not come through
    // unchanged.
    fake.setInterfaceName(parser.value(nameOpt).toLatin1());
    fake.setSampleClockHz(clock);
    fake.setUdpPort(quint16(udpPort));
    fake.setNoise(!parser.isSet(noNoiseOpt));
    fake.setGpsUtcOffset(gpsUtc);
    fake.setSplitReplies(parser.isSet(splitOpt));
    fake.setNameAndClockInOneWrite(parser.isSet(nameClockOpt));
    fake.setBurstBytes(burst);
    // Setting frozen before any run only records the flag; run mode later starts the stream timer
    // without sending datagrams.
    fake.setFrozen(parser.isSet(frozenOpt));
    fake.setRefuseConnections(parser.isSet(refuseOpt));
    // Stations replace the constructor's two-station default only when at least one --station is
    // given. One bad spec aborts before any are applied.
    if (parser.isSet(stationOpt)) {
        QList<FakeAscpReceiver::Station> stations;
        for (const QString &spec : parser.values(stationOpt)) {
            FakeAscpReceiver::Station s;
            if (!parseStation(spec, s)) {
                err << "fake-receiver: bad --station " << spec << " (kHz:baud:id[:EbN0], baud 100 or 200)\n";
                return 2;
            }
            stations.append(s);
        }
        fake.setStations(stations);
    }
    // Port 0 makes the server take any free port, so the line below prints fake.port() instead of
    // the requested number.
    if (!fake.listen(quint16(port), address)) {
        err << "fake-receiver: cannot listen on " << address.toString() << ":" << port << "\n";
        return 1;
    }

    out() << "fake-receiver: " << fake.interfaceName() << " listening on " << address.toString() << ":" << fake.port()
          << Qt::endl;
    // Reports the rate, centre and UDP port as read when run mode starts, and the total datagram
    // count when it stops. The count accumulates across runs.
    QObject::connect(&fake, &FakeAscpReceiver::runningChanged, [&fake, c](bool running) {
        if (running)
            out() << "streaming " << c.toString(fake.sampleRateHz(), 'f', 3) << " samples/s centred on "
                  << fake.centreFrequencyHz() << " Hz to UDP port " << fake.udpDestinationPort() << Qt::endl;
        else
            out() << "stream stopped after " << fake.datagramsSent() << " datagrams" << Qt::endl;
    });
    // With --quiet the log is still kept inside the object but nothing is printed.
    if (!parser.isSet(quietOpt))
        QObject::connect(&fake, &FakeAscpReceiver::messageLogged, [c](const FakeAscpReceiver::LogEntry &e) {
            // Time since the fake was created, in seconds with millisecond precision, followed by
            // the message's readable line.
            out() << c.toString(double(e.msecsSinceStart) / 1000.0, 'f', 3) << "  " << e.text << Qt::endl;
        });

    return app.exec();
}
