/*
 * Builds the two NUL-terminated requests and reads SdrDx's replies. ReplyGatherer carries an
 * unfinished reply over from one read to the next.
 */
#include "relay/SdrDxIpc.h"

#include "model/TextNumber.h"

#include <QString>

namespace SdrDxIpc {

QByteArray centreRequest() { return QByteArray("center:0", 8) + '\0'; }

QByteArray rateRequest() { return QByteArray("getsrate:0", 10) + '\0'; }

Reply parseReply(const QByteArray &bytes)
{
    Reply reply;
    const QByteArray prefix = bytes.left(5).toLower();
    if (prefix == "centf")
        reply.kind = ReplyKind::Centre;
    else if (prefix == "srate")
        reply.kind = ReplyKind::Rate;
    else
        return reply;

    // The text between the first and second colon (or to the end).
    const int first = bytes.indexOf(':');
    if (first < 0)
        return reply;
    const int second = bytes.indexOf(':', first + 1);
    // For "srate:48000:x", first is 5 and second is 11, so field is "48000" and the value is
    // 48000.
    QByteArray field = second < 0 ? bytes.mid(first + 1) : bytes.mid(first + 1, second - first - 1);
    const int nul = field.indexOf('\0');
    if (nul >= 0)
        field.truncate(nul);
    reply.value = TextNumber::leadingInteger(QString::fromLatin1(field));
    return reply;
}

QList<QByteArray> ReplyGatherer::add(const QByteArray &bytes)
{
    QList<QByteArray> replies;
    qsizetype from = 0;
    for (;;) {
        const qsizetype nul = bytes.indexOf('\0', from);
        if (nul < 0)
            break;
        // Only the first reply of a read gets the carried bytes, because they are cleared right
        // after.
        replies << m_partial + bytes.mid(from, nul - from);
        m_partial.clear();
        from = nul + 1;
    }
    m_partial += bytes.mid(from);
    // A longer wait is dropped whole, and the bytes after the next NUL start a fresh reply.
    if (m_partial.size() > kMaxReplyBytes)
        m_partial.clear();
    return replies;
}

} // namespace SdrDxIpc
