// Spacing out the packets of a video stream.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "UdpSocket.h"

/// Sends a video stream's RTP packets spread out over each picture's interval. The library hands over all the packets
/// of a picture at once and does not pace them; a burst of them, a key frame of 1080p say, would overflow the
/// receiver's socket. A picture is the packets of one RTP timestamp: they leave evenly over kSpread of the interval
/// from the moment that the first of them was handed over, so that the last has left before the next picture is due.
///
/// Any thread may call Send and Flush; the pacer's own thread sends, and waits while nothing is due. m_mutex guards
/// m_packets, m_pictures and m_bStopping.
class Pacer {
public:
    /// A picture's packets leave within this share of its interval.
    static constexpr double kSpread = 0.75;

    /// Sends through `socket` to `to`; the socket must outlive the pacer.
    Pacer(const UdpSocket& socket, Address to, std::chrono::microseconds interval);
    Pacer(const Pacer&) = delete;
    /// Sends what is left without waiting.
    ~Pacer();

    /// Copies the packet, which leaves when it is due.
    void Send(std::span<const uint8_t> packet);
    /// Returns once every packet handed over has left and the last picture's interval has passed, when the next would
    /// have been due: a peer that is still taking the packets from its socket then has the rest of the interval for it.
    void Flush();
    /// Of the packets that were due, those that the socket refused.
    uint32_t FailedPackets() const { return m_uFailed; }

private:
    using Clock = std::chrono::steady_clock;

    struct Picture {
        uint32_t uTimestamp = 0;
        Clock::time_point start;
        uint32_t uHandedOver = 0;
        uint32_t uSent = 0;
    };

    void Run();
    /// When the packet at the front of m_packets is due.
    Clock::time_point NextDue() const;

    const UdpSocket& m_socket;
    const Address m_to;
    const std::chrono::microseconds m_interval;
    const std::chrono::microseconds m_spread;
    std::mutex m_mutex;
    std::condition_variable m_handedOver;  ///< A packet has come, or the pacer is stopping.
    std::condition_variable m_drained;     ///< m_packets has become empty.
    std::deque<std::vector<uint8_t>> m_packets;
    std::deque<Picture> m_pictures;  ///< Those of m_packets, and the last one to come.
    bool m_bStopping = false;
    std::atomic<uint32_t> m_uFailed{0};
    std::thread m_thread;
};
