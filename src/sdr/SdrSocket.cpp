#include "sdr/SdrSocket.h"

#include "sockets/SocketErrors.h"

#include <QElapsedTimer>
#include <QNetworkProxy>

#include <array>

namespace {
// Bytes parsed between two looks at the clock: small, so that even a slice full of replies
// that each cost something (names) ends a pass soon after its time is up.
constexpr qint64 kChunkBytes = 512;
} // namespace

SdrSocket::SdrSocket(SdrLinkListener &listener, QObject *parent)
    : QTcpSocket(parent), m_link(listener, [this](const QByteArray &message) { send(message); })
{
    // The receiver is on the user's own network: whatever proxy the environment names
    // (http_proxy, all_proxy) is for the web, never for this link.
    setProxy(QNetworkProxy::NoProxy);
    setReadBufferSize(2 * kPassBytes);
    connect(this, &QTcpSocket::connected, this, [this] { m_link.connected(); });
    connect(this, &QTcpSocket::readyRead, this, [this] { readPass(); });
    connect(this, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError code) { m_link.error(SocketErrors::systemError(code)); });
}

void SdrSocket::readPass()
{
    m_passQueued = false;
    QElapsedTimer spent;
    spent.start();
    std::array<char, kChunkBytes> chunk;
    // A reply handled in the pass may drop the connection (a receiver that stopped reading).
    for (qint64 taken = 0; taken < kPassBytes && spent.elapsed() < kPassMs && isOpen();) {
        const qint64 n = read(chunk.data(), kChunkBytes);
        if (n <= 0)
            break;
        taken += n;
        m_link.dataAvailable(chunk.data(), std::size_t(n));
    }
    // No readyRead comes for bytes already buffered: the next pass is queued here.
    if (isOpen() && bytesAvailable() > 0 && !m_passQueued) {
        m_passQueued = true;
        QMetaObject::invokeMethod(this, [this] { readPass(); }, Qt::QueuedConnection);
    }
}

void SdrSocket::send(const QByteArray &message)
{
    // Without a connection the message is dropped, never retried.
    if (state() != QAbstractSocket::ConnectedState)
        return;
    if (bytesToWrite() + message.size() > kMaxUnsentBytes) {
        abort();
        m_link.stoppedReading();
        return;
    }
    write(message);
}
