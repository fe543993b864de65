#pragma once
// Transmit queue of the ASCP control link: messages leave oldest first, one per queue check.
// Every queued message is checked at once, so nothing waits for a reply; a message is taken
// off the queue before it is written and a failed write is not retried. Owned by SdrLink;
// user-interface thread only. The writer is the connection (a socket, or a test's recorder).

#include <QByteArray>

#include <deque>
#include <functional>

class AscpTransmitQueue {
public:
    using Writer = std::function<void(const QByteArray &)>;

    explicit AscpTransmitQueue(Writer writer) : m_writer(std::move(writer)) {}

    // Queues a complete message and runs the queue check (SendAscpMsg).
    void send(const QByteArray &message);
    // The queue check: marks the link ready and writes the oldest message, if any.
    void checkIfWeCanSend();
    void setOkToSend(bool ok) { m_okToSend = ok; }
    bool okToSend() const { return m_okToSend; }
    std::size_t pending() const { return m_queue.size(); }

private:
    void sendActually();

    Writer m_writer;
    std::deque<QByteArray> m_queue;
    bool m_okToSend = false;
};
