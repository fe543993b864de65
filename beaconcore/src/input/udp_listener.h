// UdpListener: receives the I/Q stream a network receiver (ASCP) sends as UDP
// datagrams and hands it on in whole seconds.  Each datagram gives one
// 1024-byte slot of 256 frames of 16-bit I/Q: its last 1024 bytes (a header
// before them is skipped), or the whole datagram when shorter, the rest of
// the slot zero.  When the slots reach one second at the current rate they go
// to the sink with the UTC second at which the first of them arrived.
//
// Datagrams come in on one dual-stack socket (IPv4 senders appear as mapped
// IPv6 addresses; plain IPv4 where the host has no IPv6).  When a sender is
// set, datagrams from every other host are dropped before they fill a slot,
// so a stranger on the network can neither inject signal nor shift the
// seconds.
//
// The receive thread reads the socket in bounded passes (datagram_drain.h)
// and sees a stop request before every datagram, so stop() returns within
// milliseconds even while senders flood the port.
//
// Owned by the Engine.  start/stop/setRate/setSender may come from any
// thread; the receive thread (one per start) is the only caller of the sink.
#pragma once

#include "beaconcore.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace bc {

class UdpListener {
public:
    static constexpr int64_t kSocketOptionFailed = BEACONCORE_UDP_SOCKET_OPTION_FAILED;
    static constexpr int64_t kBindFailed = BEACONCORE_UDP_BIND_FAILED;
    // The slots and seconds of beaconcore.h, shared with the application's relay.
    static constexpr std::size_t kSlotBytes = BEACONCORE_IQ_SLOT_BYTES;
    static constexpr std::size_t kFrameBytes = BEACONCORE_IQ_FRAME_BYTES;
    // A second is cut at this many slots (16M frames), whatever the rate.
    static constexpr std::size_t kMaxSlotsPerFeed = BEACONCORE_IQ_MAX_SLOTS;

    // frames: frameCount 16-bit I/Q frames; unixSecond: capture time of frame 0.
    using Sink = std::function<void(const unsigned char *frames, int32_t frameCount, uint32_t unixSecond)>;

    explicit UdpListener(Sink sink);
    ~UdpListener();
    UdpListener(const UdpListener &) = delete;
    UdpListener &operator=(const UdpListener &) = delete;

    // BEACONCORE_UDP_LISTENING, kSocketOptionFailed or kBindFailed.  A second start
    // releases the previous port first.
    int64_t start(int32_t port);
    // Ends the receive thread and closes the port; harmless when not listening.
    void stop();
    bool listening() const;

    // Frames per second of the stream (the band plan's rate); 0 or less:
    // datagrams are dropped.  A new rate starts a new second.
    void setRate(double rateHz);

    // Only datagrams from this host are taken: dotted IPv4 or IPv6 text.
    // Null or empty: any host.  Text that is no address: false, and the
    // previous choice stays.
    bool setSender(const char *address);

    // Datagrams the receive threads have finished with since construction:
    // each one counts once it has had all its effect (a slot filled and the
    // sink called, or dropped as a stranger's or for want of a rate).  A
    // caller that sent n datagrams waits for n more to know that whatever
    // they were going to do is done.
    uint64_t datagramsHandled() const { return m_handled.load(std::memory_order_acquire); }

    // Slots that make one second at rateHz (0 when the rate is not usable).
    static std::size_t slotsPerSecond(double rateHz);
    // The 16 bytes of an IPv6 address for dotted IPv4/IPv6 text (IPv4 as
    // ::ffff:a.b.c.d); false when the text is no address.
    static bool parseAddress(const char *text, std::array<unsigned char, 16> &out);

private:
    void stopLocked();
    void run(int fd, int wakeFd);

    Sink m_sink;
    std::atomic<uint64_t> m_handled{0};

    mutable std::mutex m_mutex; // guards the socket and thread
    std::atomic<bool> m_stopping{false}; // asked of the receive thread before each datagram
    int m_fd = -1;
    int m_wakeFd = -1;
    std::thread m_thread;

    std::mutex m_senderMutex; // guards the two below
    bool m_senderSet = false;
    std::array<unsigned char, 16> m_sender{};

    std::mutex m_rateMutex; // guards m_rate and m_rateGeneration
    double m_rate = 0.0;
    uint64_t m_rateGeneration = 0;
};

} // namespace bc
