/*
 * Carries the socket's events into the listener and turns control items into written messages. A
 * new connection resets the parser and tells the listener; an error or a receiver that stopped
 * reading both go through lost(). Received bytes go to the parser, whose callbacks reach the
 * listener. The frequency and rate setters record the value before sending it.
 */
#include "sdr/SdrLink.h"

#include <cstring>

SdrLink::SdrLink(SdrLinkListener &listener, Writer writer)
    : m_listener(listener), m_write(std::move(writer)), m_parser(*this)
{}

void SdrLink::connected()
{
    // A connection lost in the middle of a message must not glue its remains to the new one.
    m_parser.reset();
    m_listener.didConnect();
}

void SdrLink::error(int systemCode)
{
    // The system's words come from strerror in the local 8-bit encoding, after the numeric code.
    lost(QStringLiteral("Error: %1 (%2)").arg(systemCode).arg(QString::fromLocal8Bit(std::strerror(systemCode))));
}

void SdrLink::stoppedReading() { lost(QStringLiteral("Disconnected: receiver not reading")); }

void SdrLink::lost(const QString &why)
{
    // The status is set before linkLost() so the listener already shows why when it reacts to the
    // loss.
    m_listener.setStatusText(why);
    m_listener.linkLost();
}

void SdrLink::dataAvailable(const QByteArray &bytes) { m_parser.parse(bytes); }

void SdrLink::dataAvailable(const char *bytes, std::size_t size) { m_parser.parse(bytes, size); }

void SdrLink::framingError() { m_listener.setStatusText(QStringLiteral("Connected: bad message skipped")); }

void SdrLink::setCenterFrequency(std::int64_t frequencyHz)
{
    // Recorded even when no writer is set.
    sdrCenterFrequency = frequencyHz;
    send(ascp::setCenterFrequency(frequencyHz));
}

void SdrLink::setCenterFrequencySdr14(std::int64_t frequencyHz)
{
    sdrCenterFrequency = frequencyHz;
    send(ascp::setCenterFrequencySdr14(frequencyHz));
}

void SdrLink::setSampleRate(std::int64_t rateHz)
{
    sdrSampleRate = rateHz;
    send(ascp::setSampleRate(rateHz));
}

void SdrLink::setAd6620Messages()
{
    // Each load message is written on its own, in the order the codec lists them.
    for (const QByteArray &message : ascp::ad6620LoadMessages())
        send(message);
}
