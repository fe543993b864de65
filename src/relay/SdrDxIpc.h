// The text exchange with SdrDx on its IPC port (TCP, 127.0.0.1): the two
// requests the Network Interface window sends and the reading of SdrDx's
// replies.  A reply ends with a NUL byte, like the requests; TCP may hand it
// over in pieces or several in one read, so ReplyGatherer keeps the bytes
// until the NUL and hands out whole replies.  A reply's first five
// characters, compared without regard to case, say what it is, and its value
// is the number at the start of its second ":"-separated field.  Pure
// functions and a plain value class, any thread.
#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace SdrDxIpc {

// "center:0" and a NUL byte (9 bytes).
QByteArray centreRequest();
// "getsrate:0" and a NUL byte (11 bytes).
QByteArray rateRequest();

enum class ReplyKind { Other, Centre, Rate };

struct Reply {
    ReplyKind kind = ReplyKind::Other;
    int64_t value = 0; // 0 when the second field holds no number
};

// "centf..." is a centre reply, "srate..." a rate reply, anything else Other.
Reply parseReply(const QByteArray &bytes);

// The bytes of the IPC connection gathered into replies.
class ReplyGatherer {
public:
    // Longest reply kept waiting for its NUL; a peer that sends more without
    // one loses what it sent (replies are a few dozen bytes).
    static constexpr int kMaxReplyBytes = 4096;

    // Adds what one read gave; returns the replies it completed, in order,
    // without their NULs.
    QList<QByteArray> add(const QByteArray &bytes);
    void clear() { m_partial.clear(); }
    // Bytes of a reply still waiting for its NUL.
    int waiting() const { return int(m_partial.size()); }

private:
    QByteArray m_partial;
};

} // namespace SdrDxIpc
