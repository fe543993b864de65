// DatagramDrain: the one way this program reads a datagram socket that a
// peer may flood.  pass() handles waiting datagrams until none is left, the
// pass has handled kPassDatagrams or spent kPassMs, or it must stop: the
// socket is no longer bound (a handler closed it) or the caller's stop
// request holds, both checked before every datagram.  It never waits and
// never schedules anything: datagrams left waiting raise the socket's
// readyRead again on the next turn of the event loop, after the events queued
// meanwhile (every read re-arms a UDP socket's read notification, which
// reports for as long as any datagram waits), so a sender can delay the
// thread by one pass at most.  Nothing else may read a socket drained this
// way: a read from elsewhere could leave a readyRead with nothing to read,
// after which the socket is not reported again until its next read.
//
// Header-only over QUdpSocket (or anything with its hasPendingDatagrams,
// receiveDatagram and state), so this folder needs no network library.  Runs
// on the thread that owns the socket.
#pragma once

#include <QElapsedTimer>

#include <utility>

namespace DatagramDrain {

constexpr int kPassDatagrams = 256; // datagrams one pass handles at most
constexpr int kPassMs = 5;          // time one pass may take, in ms

// One pass; handle(const QNetworkDatagram &) gets each datagram read.
// Returns how many were read.
template<class Socket, class Handle, class StopRequested>
int pass(Socket &socket, Handle &&handle, StopRequested &&stopRequested, int maxDatagrams = kPassDatagrams,
         int maxMs = kPassMs)
{
    QElapsedTimer spent;
    spent.start();
    int n = 0;
    while (n < maxDatagrams && (n == 0 || spent.elapsed() < maxMs) && socket.state() == Socket::BoundState
           && !stopRequested() && socket.hasPendingDatagrams()) {
        handle(socket.receiveDatagram());
        ++n;
    }
    return n;
}

template<class Socket, class Handle>
int pass(Socket &socket, Handle &&handle)
{
    return pass(socket, std::forward<Handle>(handle), [] { return false; });
}

} // namespace DatagramDrain
