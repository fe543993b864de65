/*
 * Builds the relay window's status texts and converts between its entry fields and the stored
 * settings. The text functions only join fixed words with numbers, addresses and the system error
 * texts of SocketErrors; openingFields and storeFields map the four fields to the stored values,
 * and portProblem checks the ports before a run.
 */
#include "relay/NetworkRelayTexts.h"
#include "model/DateTimeText.h"
#include "model/Epoch.h"

#include "model/PreferencesRecord.h"
#include "model/TextNumber.h"
#include "sockets/SocketErrors.h"
#include "ui/NetworkFields.h"

#include <QDateTime>
#include <QStringList>

namespace NetworkRelayTexts {

QString boundToPort(int64_t port, const QString &localAddress)
{
    return QStringLiteral("UDP Bound to Port ") + QString::number(port) + QStringLiteral(" on ") + localAddress;
}
QString connectedToSdr(const QString &remoteAddress) { return QStringLiteral("Connected to SDR ") + remoteAddress; }
QString sdrDxConnected(const QString &remoteAddress) { return QStringLiteral("SdrDx Connected ") + remoteAddress; }
QString sdrTcpError(QAbstractSocket::SocketError error)
{
    return QStringLiteral("SDR TCP Error ") + SocketErrors::systemText(error);
}
QString sdrDxTcpError(QAbstractSocket::SocketError error)
{
    return QStringLiteral("SdrDx TCP Error ") + SocketErrors::systemText(error);
}
QString udpError(QAbstractSocket::SocketError error) { return QStringLiteral("UDP Error ") + SocketErrors::systemText(error); }
QString sdrDxIpcError(QAbstractSocket::SocketError error, const QString &address, int64_t port)
{
    return QStringLiteral("SdrDx IPC TCP Error ") + SocketErrors::systemText(error) + QStringLiteral(" at ") + address
           + QLatin1Char(':') + QString::number(port);
}
QString runEnded(const QString &why, const QDateTime &at, const QDate &today)
{
    return why + QStringLiteral("; run ended ") + DateTimeText::shortWhen(at, today);
}
QString centreFreq(int64_t hz) { return QStringLiteral("Center Freq: ") + QString::number(hz); }
QString sampleRate(int64_t rate) { return QStringLiteral("Sample Rate: ") + QString::number(rate); }
QString dropped(int64_t seconds, int64_t datagrams)
{
    QStringList parts;
    // Each count appears only when positive. Example: 0 seconds and 1 datagram give "Dropped: 1
    // datagram".
    if (seconds > 0)
        parts << QString::number(seconds) + QStringLiteral(" s");
    if (datagrams > 0)
        parts << QString::number(datagrams) + (datagrams == 1 ? QStringLiteral(" datagram") : QStringLiteral(" datagrams"));
    return parts.isEmpty() ? QString() : QStringLiteral("Dropped: ") + parts.join(QStringLiteral(", "));
}

Fields openingFields(const PreferencesRecord &prefs, const QString &defaultIp)
{
    Fields f;
    f.ip = defaultIp;
    // Ports of 1024 and below count as not set and leave the defaults.
    if (prefs.sdrDxUdpPort > 1024)
        f.sdrDxPortSdr = QString::number(prefs.sdrDxUdpPort);
    if (prefs.tcpSocketSdrPort > 1024)
        f.port = QString::number(prefs.tcpSocketSdrPort);
    // Read after the TCP port, so a stored UDP port above 1024 overwrites it; TCP 50000 with UDP 0
    // leaves 50000.
    if (prefs.udpSocketPort > 1024)
        f.port = QString::number(prefs.udpSocketPort);
    if (prefs.tcpSocketSdrAddress.size() > 6)
        f.ip = prefs.tcpSocketSdrAddress;
    return f;
}

void storeFields(const Fields &fields, PreferencesRecord &prefs)
{
    prefs.sdrDxUdpPort = portFromField(fields.sdrDxPortSdr);
    prefs.tcpSocketSdrAddress = fields.ip;
    prefs.tcpSocketSdrPort = portFromField(fields.port);
    // The one port field is stored as both the TCP and the UDP port.
    prefs.udpSocketPort = portFromField(fields.port);
}

int64_t portFromField(const QString &text) { return TextNumber::leadingInteger(text); }

QString portProblem(const Fields &fields)
{
    struct Port {
        QString caption;
        QString text;
        int64_t number;
    };
    const Port receiver{QStringLiteral("SDR TCP Port"), fields.port, portFromField(fields.port)};
    const Port sdrDx{QStringLiteral("SdrDx SDR TCP Port"), fields.sdrDxPortSdr, portFromField(fields.sdrDxPortSdr)};
    const Port ipc{QStringLiteral("SdrDx IPC TCP Port"), fields.sdrDxPortIpc, portFromField(fields.sdrDxPortIpc)};
    // The format checks run first, in the order receiver, SdrDx SDR, SdrDx IPC, and the first
    // problem found is returned, so the equality checks below only see ports that passed them.
    for (const Port *p : {&receiver, &sdrDx, &ipc})
        if (const QString problem = NetworkFields::portProblem(p->caption, p->text); !problem.isEmpty())
            return problem;
    // Example: receiver and SdrDx SDR ports both 50000 give "SDR TCP Port and SdrDx SDR TCP Port
    // are both 50000. " followed by the reason.
    auto same = [](const Port &a, const Port &b, const QString &why) {
        return a.caption + QStringLiteral(" and ") + b.caption + QStringLiteral(" are both ")
               + QString::number(a.number) + QStringLiteral(". ") + why;
    };
    if (receiver.number == sdrDx.number)
        return same(receiver, sdrDx,
                    QStringLiteral("The receiver's I/Q datagrams arrive on the one and are re-sent to SdrDx on the "
                                   "other, so the two must differ."));
    if (sdrDx.number == ipc.number)
        return same(sdrDx, ipc,
                    QStringLiteral("This program listens for SdrDx on the one and asks SdrDx on the other, so the "
                                   "two must differ."));
    return QString();
}

// The 64-bit seconds pass through int32_t, keeping the low 32 bits, before becoming unsigned.
uint32_t unixSecondNow() { return uint32_t(int32_t(QDateTime::currentSecsSinceEpoch())); }

double localClockSeconds1904()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Adding the UTC offset makes the count read the local wall-clock digits as if they were UTC;
    // kSecondsFrom1904To1970 moves the origin from 1970 back to 1904.
    return double(now.toSecsSinceEpoch() + now.offsetFromUtc() + kSecondsFrom1904To1970);
}

} // namespace NetworkRelayTexts
