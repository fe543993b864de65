#pragma once
// The SDR interface window's TCP control connection to an ASCP receiver: a QTcpSocket that
// hands its connection events and received bytes to an SdrLink and writes what the link
// sends. Created and owned by the SdrController of the SDR interface window, lives as long as
// it and is reused for every connection; runs on the user-interface thread.

#include "sdr/SdrLink.h"

#include <QTcpSocket>

class SdrSocket : public QTcpSocket {
    Q_OBJECT
public:
    SdrSocket(SdrLinkListener &listener, QObject *parent = nullptr);

    SdrLink &link() { return m_link; }

private:
    SdrLink m_link;
};
