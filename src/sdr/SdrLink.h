#pragma once
// The ASCP control link to a network-attached SDR receiver, without its socket: it builds
// the control messages and hands each to the writer as it is made (nothing waits for a
// reply), parses the receiver's replies and tells its listener
// (the SdrController behind the SDR interface window) what it needs through SdrLinkListener.
// The socket wrapper feeds it connection events and received bytes and writes what it hands
// to the writer. Owned by that socket (SdrSocket, which the SdrController owns) for its
// whole life and reused for every connection; runs on the user-interface thread only.

#include "sdr/AscpCodec.h"

#include <QString>

#include <cstdint>
#include <functional>

enum class SdrButton { Connect, Disconnect, Run, Stop };

class SdrLinkListener {
public:
    virtual ~SdrLinkListener() = default;
    virtual void didConnect() = 0;
    virtual void setInterfaceName(const QString &name) = 0;
    virtual void setAfeDriClockFrequency(std::uint32_t clockHz) = 0;
    virtual void setStatusText(const QString &text) = 0;
    // The connection went away by itself (an error, a receiver that stopped reading), after
    // the status says why.
    virtual void linkLost() {}
};

class SdrLink : private ascp::ParserListener {
public:
    using Writer = std::function<void(const QByteArray &)>;
    SdrLink(SdrLinkListener &listener, Writer writer);

    // Socket events.
    void connected();
    // The connection failed with the system's error code (errno): shows the code and the
    // system's words for it.
    void error(int systemCode);
    void dataAvailable(const QByteArray &bytes);
    void dataAvailable(const char *bytes, std::size_t size);
    // The receiver took none of what was written until the socket's bound: the socket has
    // dropped the connection; this says so.
    void stoppedReading();

    // Control items; each message is queued and written at once.
    void requestInterfaceName() { send(ascp::requestInterfaceName()); }
    void requestSerialNumber() { send(ascp::requestSerialNumber()); }
    void requestAfeSdiClockFrequency() { send(ascp::requestAfeSdiClockFrequency()); }
    void setRunMode(bool run, bool complex, std::int64_t third, std::int64_t fourth)
    {
        send(ascp::setRunMode(run, complex, third, fourth));
    }
    void startRunMode() { send(ascp::startRunMode()); }
    void stopRunMode() { send(ascp::stopRunMode()); }
    void setCenterFrequency(std::int64_t frequencyHz);
    void setCenterFrequencySdr14(std::int64_t frequencyHz);
    void setSampleRate(std::int64_t rateHz);
    void setRfGain(std::int64_t gainDb) { send(ascp::setRfGain(gainDb)); }
    void setIfGain(std::int64_t gainDb) { send(ascp::setIfGain(gainDb)); }
    void setFilterMode(std::int64_t mode) { send(ascp::setFilterMode(mode)); }
    void sendAck() { send(ascp::ack()); }
    void setAd6620Messages();
    std::int64_t computeAfeDriSampleRate(std::int64_t requestedHz) const
    {
        return ascp::computeAfeDriSampleRate(afeDriClockFrequency, requestedHz);
    }

    std::int64_t afeDriClockFrequency = 0; // written by the listener when the receiver reports it
    std::int64_t sdrSampleRate = 0;        // last rate sent by setSampleRate (or stored by the run sequence)
    std::int64_t sdrCenterFrequency = 0;   // last centre frequency sent

private:
    void interfaceNameReceived(const QString &name) override { m_listener.setInterfaceName(name); }
    void afeDriClockReceived(std::uint32_t clockHz) override { m_listener.setAfeDriClockFrequency(clockHz); }
    // Every message is written as it is made, so a reply releases nothing.
    void messageReceived(bool) override {}
    void framingError() override;
    // The connection is gone (an error, a receiver that stopped reading): why, then the
    // listener is told.
    void lost(const QString &why);

    SdrLinkListener &m_listener;
    void send(const QByteArray &message)
    {
        if (m_write)
            m_write(message);
    }

    Writer m_write;
    ascp::ReceiveParser m_parser;
};
