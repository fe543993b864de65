/*
 * Queues ASCP messages and, on each queue check, writes the oldest one, taking it off the queue
 * before it reaches the writer.
 */
#include "sdr/AscpTransmitQueue.h"

void AscpTransmitQueue::send(const QByteArray &message)
{
    m_queue.push_back(message);
    checkIfWeCanSend();
}

void AscpTransmitQueue::checkIfWeCanSend()
{
    m_okToSend = true;
    if (!m_queue.empty() && m_okToSend)
        sendActually();
}

void AscpTransmitQueue::sendActually()
{
    if (m_queue.empty())
        return;
    m_okToSend = false;
    const QByteArray message = m_queue.front();
    m_queue.pop_front();
    // Without a writer, the message is still dropped from the queue.
    if (m_writer)
        m_writer(message);
}
