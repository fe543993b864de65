// Qt's socket errors in the system's code and words: every failure has a
// code that is not 0 (Qt's own 0 is "connection refused"), and the text
// carries that code with the system's words for it.
#include "sockets/SocketErrors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

TEST(SocketErrors, EveryFailureHasASystemCodeThatIsNotZero)
{
    for (int e = int(QAbstractSocket::UnknownSocketError); e <= int(QAbstractSocket::TemporaryError); ++e)
        EXPECT_GT(SocketErrors::systemError(QAbstractSocket::SocketError(e)), 0) << e;
}

TEST(SocketErrors, TheSystemsCodeAndWords)
{
    struct Case {
        QAbstractSocket::SocketError error;
        int code;
    } const cases[] = {
        {QAbstractSocket::ConnectionRefusedError, ECONNREFUSED},
        {QAbstractSocket::RemoteHostClosedError, ECONNRESET},
        {QAbstractSocket::AddressInUseError, EADDRINUSE},
        {QAbstractSocket::SocketTimeoutError, ETIMEDOUT},
        {QAbstractSocket::HostNotFoundError, EHOSTUNREACH},
        {QAbstractSocket::UnknownSocketError, EIO},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SocketErrors::systemError(c.error), c.code) << int(c.error);
        EXPECT_EQ(SocketErrors::systemText(c.error),
                  QString::number(c.code) + " (" + QString::fromLocal8Bit(std::strerror(c.code)) + ")")
            << int(c.error);
    }
}

} // namespace
