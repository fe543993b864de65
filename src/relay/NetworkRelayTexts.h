// What the Network Interface window shows and keeps: the status-label texts,
// the entry fields it opens with from the settings and the settings it stores
// at closing, the feed time of the I/Q tap and the clock time it publishes.
// Pure functions over values; any thread.
#pragma once

#include "model/DefaultPorts.h"

#include <QAbstractSocket>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>

struct PreferencesRecord;

namespace NetworkRelayTexts {

// Fixed texts of the status labels (the handlers' texts end with a blank
// where the window's first texts do not).
inline const QString NotBound = QStringLiteral("UDP Not Bound");
inline const QString NotConnectedToSdr = QStringLiteral("Not Connected to SDR ");
inline const QString SdrDxNotConnected = QStringLiteral("SdrDx Not Connected");
inline const QString UdpTraffic = QStringLiteral("UDP Traffic ");

QString boundToPort(int64_t port, const QString &localAddress); // "UDP Bound to Port 50000 on 0.0.0.0"
QString connectedToSdr(const QString &remoteAddress);           // "Connected to SDR 10.0.0.2"
QString sdrDxConnected(const QString &remoteAddress);           // "SdrDx Connected 127.0.0.1"
// A socket's error in the system's code and words (SocketErrors), never Qt's number.
QString sdrTcpError(QAbstractSocket::SocketError error);   // "SDR TCP Error 111 (Connection refused)"
QString sdrDxTcpError(QAbstractSocket::SocketError error); // "SdrDx TCP Error 104 (Connection reset by peer)"
QString udpError(QAbstractSocket::SocketError error);      // "UDP Error 98 (Address already in use)"
// SdrDx not answering on its IPC port, and where it was asked:
// "SdrDx IPC TCP Error 111 (Connection refused) at 127.0.0.1:58085".
QString sdrDxIpcError(QAbstractSocket::SocketError error, const QString &address, int64_t port);
// The line of why a run ended, with when: the clock alone on the day of the end, the date
// in its short form before it on another: "SDR TCP Error 104 (Connection reset by peer);
// run ended 21:04:11".
QString runEnded(const QString &why, const QDateTime &at, const QDate &today);
QString centreFreq(int64_t hz);                                 // "Center Freq: 305000"
QString sampleRate(int64_t rate);                               // "Sample Rate: 62500"
// What was lost since the start step: the library's dropped seconds and the
// datagrams the kernel dropped at the socket; empty while nothing was.
QString dropped(int64_t seconds, int64_t datagrams); // "Dropped: 3 s", "Dropped: 3 s, 412 datagrams"

// The four entry fields.
struct Fields {
    QString ip;
    QString port = QString::number(DefaultPorts::kReceiver);
    QString sdrDxPortSdr = QString::number(DefaultPorts::kSdrDxSdr);
    QString sdrDxPortIpc = QString::number(DefaultPorts::kSdrDxIpc);
};

// The fields at opening: defaults, overridden by stored ports above 1024 and
// a stored address longer than 6 characters.  The UDP port wins over the TCP port.
Fields openingFields(const PreferencesRecord &prefs, const QString &defaultIp);
// Stores the fields into the settings whatever they hold (0 for no number).
void storeFields(const Fields &fields, PreferencesRecord &prefs);

// A port as read from a field: the leading number, 0 when none.
int64_t portFromField(const QString &text);

// Why the ports in the fields cannot run the relay, or an empty text when they
// can: each of the three ports must lie in 1..65535; the receiver's port (also
// the local port of its I/Q datagrams) must differ from SdrDx's SDR port, to
// which every datagram is re-sent, or each would come straight back; and
// SdrDx's two ports must differ, or the request for the centre frequency
// would reach this program's own listener.
QString portProblem(const Fields &fields);

// Unix seconds of the current UTC time, cut to 32 bits.
uint32_t unixSecondNow();
// The local clock time as seconds since 1904-01-01, with no time-zone step.
double localClockSeconds1904();

} // namespace NetworkRelayTexts
