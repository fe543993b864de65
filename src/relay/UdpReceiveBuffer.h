// UdpReceiveBuffer: the kernel side of the relay's I/Q socket.  A queued
// datagram of the receiver's stream costs the socket's receive buffer about
// kQueuedDatagramBytes (Linux counts each 1028-byte datagram as 2304 bytes),
// so the default buffer of 208 KiB holds 12 ms of a 2 MS/s stream: a thread
// busy for longer loses datagrams in the kernel, and nothing would say so.
// bytesForOneSecond() says what holds a second of a stream, raise() asks for
// it (past the system's cap where the process may; otherwise up to the cap,
// net.core.rmem_max, which is then logged), and kernelDrops() reads the count
// of datagrams the kernel dropped at the socket since it was made.  Plain
// functions over a socket descriptor; any thread.
#pragma once

#include <QtGlobal>

#include <cstdint>

namespace UdpReceiveBuffer {

constexpr int64_t kQueuedDatagramBytes = 2304;
// The fastest stream of the network receivers SdrDx drives (2 MS/s of
// 16-bit I/Q); the buffer holds a second of it or of the stream relayed,
// whichever is faster.
constexpr int64_t kFastestRate = 2'000'000;

// Buffer bytes that hold one second of datagrams at `rate` frames per
// second, or at kFastestRate when that is faster.
int64_t bytesForOneSecond(int64_t rate);

// Asks for a receive buffer of `bytes`; returns the size granted (0 when
// it cannot be read).
int64_t raise(qintptr socket, int64_t bytes);

// Datagrams the kernel dropped at the socket (a full buffer) since it was
// made; false when the system does not say.
bool kernelDrops(qintptr socket, int64_t &drops);

} // namespace UdpReceiveBuffer
