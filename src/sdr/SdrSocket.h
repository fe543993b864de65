#pragma once
// The SDR interface window's TCP control connection to an ASCP receiver: a QTcpSocket that
// hands its connection events and received bytes to an SdrLink and writes what the link
// sends. Created and owned by the SdrController of the SDR interface window, lives as long as
// it and is reused for every connection; runs on the user-interface thread.
//
// A receiver cannot hold the window: received bytes are parsed in passes bounded in bytes and
// time, and what a pass leaves is taken up by the next one, queued behind the other events;
// Qt's read buffer is bounded too, so a flood waits in the kernel and slows its sender. Bytes
// written and not yet taken by the receiver are bounded: a receiver that stops reading is
// dropped with a message before its backlog grows further. Its errors reach the link as the
// system's code (SocketErrors), never as Qt's number. It never goes through a proxy.

#include "sdr/SdrLink.h"

#include <QTcpSocket>

class SdrSocket : public QTcpSocket {
    Q_OBJECT
public:
    static constexpr qint64 kPassBytes = 64 * 1024;
    static constexpr int kPassMs = 10;
    static constexpr qint64 kMaxUnsentBytes = 64 * 1024;

    SdrSocket(SdrLinkListener &listener, QObject *parent = nullptr);

    SdrLink &link() { return m_link; }

private:
    void readPass();
    void send(const QByteArray &message);

    SdrLink m_link;
    bool m_passQueued = false;
};
