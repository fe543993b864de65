// SocketErrors: the one translation from Qt's socket errors to what a user is
// shown.  Qt numbers its errors from 0, and 0 is its "connection refused", so
// its number reads as "no error"; every window shows the system's code
// (errno) instead, which is never 0 for a failure, with the system's words
// for it.  systemError() picks the errno that stands for a Qt error (EIO
// where Qt names none); systemText() gives "111 (Connection refused)".
//
// Header-only.  Runs on the thread of the socket whose error it words (the
// UI thread here): std::strerror is not promised to be thread-safe.
#pragma once

#include <QAbstractSocket>
#include <QString>

#include <cerrno>
#include <cstring>

namespace SocketErrors {

// The system's error code that stands for Qt's socket error; never 0.
inline int systemError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionRefusedError: return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::ProxyConnectionClosedError: return ECONNRESET;
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ProxyNotFoundError: return EHOSTUNREACH;
    case QAbstractSocket::SocketAccessError: return EACCES;
    case QAbstractSocket::SocketResourceError: return EMFILE;
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError: return ETIMEDOUT;
    case QAbstractSocket::DatagramTooLargeError: return EMSGSIZE;
    case QAbstractSocket::NetworkError: return ENETUNREACH;
    case QAbstractSocket::AddressInUseError: return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError: return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError: return EOPNOTSUPP;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: return EPROTO;
    case QAbstractSocket::ProxyAuthenticationRequiredError: return EACCES;
    case QAbstractSocket::ProxyProtocolError: return EPROTO;
    case QAbstractSocket::OperationError: return EINVAL;
    case QAbstractSocket::TemporaryError: return EAGAIN;
    case QAbstractSocket::UnfinishedSocketOperationError: return EINPROGRESS;
    case QAbstractSocket::UnknownSocketError: break;
    }
    return EIO;
}

// The system's words for a system error code, e.g. "Connection refused".
inline QString systemWords(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Qt's socket error as the system's code and words: "111 (Connection refused)".
inline QString systemText(QAbstractSocket::SocketError error)
{
    const int code = systemError(error);
    return QString::number(code) + QStringLiteral(" (") + systemWords(code) + QLatin1Char(')');
}

} // namespace SocketErrors
