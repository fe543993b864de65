// The text exchange with SdrDx on its IPC port (TCP, 127.0.0.1): the two
// requests the Network Interface window sends and the reading of SdrDx's
// replies.  A reply is everything read in one data event; its first five
// characters, compared without regard to case, say what it is, and its value
// is the number at the start of its second ":"-separated field.  Pure
// functions, any thread.
#pragma once

#include <QByteArray>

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

} // namespace SdrDxIpc
