#pragma once
// The ASCP control link to a network-attached SDR receiver, without its socket: it builds
// and queues the control messages, parses the receiver's replies and tells its listener
// (the SdrController behind the SDR interface window) what it needs through SdrLinkListener.
// The socket wrapper feeds it connection events and received bytes and writes what it hands
// to the writer. Owned by that socket (SdrSocket, which the SdrController owns) for its
// whole life and reused for every connection; runs on the user-interface thread only.

#include "sdr/AscpCodec.h"
#include "sdr/AscpTransmitQueue.h"

#include <QString>

#include <cstdint>

enum class SdrButton { Connect, Disconnect, Run, Stop };

class SdrLinkListener {
public:
    virtual ~SdrLinkListener() = default;
    virtual void didConnect() = 0;
    virtual void setInterfaceName(const QString &name) = 0;
    virtual void setAfeDriClockFrequency(std::uint32_t clockHz) = 0;
    virtual void setButtonEnabled(SdrButton button, bool enabled) = 0;
    virtual void setStatusText(const QString &text) = 0;
};

class SdrLink : private ascp::ParserListener {
public:
    SdrLink(SdrLinkListener &listener, AscpTransmitQueue::Writer writer);

    // Socket events.
    void connected();
    void error(int lastErrorCode);
    void dataAvailable(const QByteArray &bytes);
    void dataAvailable(const char *bytes, std::size_t size);
    // The receiver took none of what was written until the socket's bound: the socket has
    // dropped the connection; this says so and leaves only Connect enabled.
    void stoppedReading();

    // Control items; each message is queued and written at once.
    void requestInterfaceName() { m_queue.send(ascp::requestInterfaceName()); }
    void requestSerialNumber() { m_queue.send(ascp::requestSerialNumber()); }
    void requestAfeSdiClockFrequency() { m_queue.send(ascp::requestAfeSdiClockFrequency()); }
    void setRunMode(bool run, bool complex, std::int64_t third, std::int64_t fourth)
    {
        m_queue.send(ascp::setRunMode(run, complex, third, fourth));
    }
    void startRunMode() { m_queue.send(ascp::startRunMode()); }
    void stopRunMode() { m_queue.send(ascp::stopRunMode()); }
    void setCenterFrequency(std::int64_t frequencyHz);
    void setCenterFrequencySdr14(std::int64_t frequencyHz);
    void setSampleRate(std::int64_t rateHz);
    void setRfGain(std::int64_t gainDb) { m_queue.send(ascp::setRfGain(gainDb)); }
    void setIfGain(std::int64_t gainDb) { m_queue.send(ascp::setIfGain(gainDb)); }
    void setFilterMode(std::int64_t mode) { m_queue.send(ascp::setFilterMode(mode)); }
    void sendAck() { m_queue.send(ascp::ack()); }
    void setAd6620Messages();
    std::int64_t computeAfeDriSampleRate(std::int64_t requestedHz) const
    {
        return ascp::computeAfeDriSampleRate(afeDriClockFrequency, requestedHz);
    }

    // Keep-alive and reply handlers call this; also usable as an explicit tick.
    void checkIfWeCanSend() { m_queue.checkIfWeCanSend(); }
    bool okToSendMsg() const { return m_queue.okToSend(); }
    std::size_t queuedMessages() const { return m_queue.pending(); }

    std::int64_t afeDriClockFrequency = 0; // written by the listener when the receiver reports it
    std::int64_t sdrSampleRate = 0;        // last rate sent by setSampleRate (or stored by the run sequence)
    std::int64_t sdrCenterFrequency = 0;   // last centre frequency sent

private:
    void interfaceNameReceived(const QString &name) override { m_listener.setInterfaceName(name); }
    void afeDriClockReceived(std::uint32_t clockHz) override { m_listener.setAfeDriClockFrequency(clockHz); }
    void messageReceived(bool runQueueCheck) override;
    void framingError() override;
    // The connection is gone (an error, a receiver that stopped reading): why, and only
    // Connect enabled.
    void lost(const QString &why);

    SdrLinkListener &m_listener;
    AscpTransmitQueue m_queue;
    ascp::ReceiveParser m_parser;
};
