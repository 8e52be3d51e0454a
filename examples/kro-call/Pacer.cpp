#include "Pacer.h"

namespace {

constexpr size_t kTimestampAt = 4;

uint32_t TimestampOf(std::span<const uint8_t> packet) {
    uint32_t uTimestamp = 0;
    for (size_t i = kTimestampAt; i < kTimestampAt + 4 && i < packet.size(); ++i) {
        uTimestamp = uTimestamp << 8 | packet[i];
    }
    return uTimestamp;
}

}  // namespace

Pacer::Pacer(const UdpSocket& socket, Address to, std::chrono::microseconds interval)
    : m_socket(socket),
      m_to(to),
      m_interval(interval),
      m_spread(std::chrono::duration_cast<std::chrono::microseconds>(interval * kSpread)),
      m_thread(&Pacer::Run, this) {}

Pacer::~Pacer() {
    {
        const std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    m_handedOver.notify_one();
    m_thread.join();
}

void Pacer::Send(std::span<const uint8_t> packet) {
    const uint32_t uTimestamp = TimestampOf(packet);
    {
        const std::lock_guard lock(m_mutex);
        if (m_pictures.empty() || m_pictures.back().uTimestamp != uTimestamp) {
            // A picture that has left is the only one held.
            if (!m_pictures.empty() && m_pictures.back().uSent == m_pictures.back().uHandedOver) {
                m_pictures.pop_back();
            }
            m_pictures.push_back({uTimestamp, Clock::now()});
        }
        ++m_pictures.back().uHandedOver;
        m_packets.emplace_back(packet.begin(), packet.end());
    }
    m_handedOver.notify_one();
}

void Pacer::Flush() {
    std::unique_lock lock(m_mutex);
    m_drained.wait(lock, [&] { return m_packets.empty(); });
    if (!m_pictures.empty()) {
        const Clock::time_point due = m_pictures.back().start + m_interval;
        lock.unlock();
        std::this_thread::sleep_until(due);
    }
}

Pacer::Clock::time_point Pacer::NextDue() const {
    // The front picture is that of the front packet. Of its packets, those handed over so far share the spread.
    const Picture& picture = m_pictures.front();
    return picture.start + m_spread * picture.uSent / picture.uHandedOver;
}

void Pacer::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_packets.empty()) {
            m_drained.notify_all();
            if (m_bStopping) {
                return;
            }
            m_handedOver.wait(lock);
        } else if (!m_bStopping && Clock::now() < NextDue()) {
            m_handedOver.wait_until(lock, NextDue());  // A packet that comes meanwhile may bring it forward.
        } else {
            // Only this thread takes packets away, and the others add theirs at the back: the front stays where it is.
            const std::vector<uint8_t>& packet = m_packets.front();
            lock.unlock();
            const bool bSent = m_socket.Send(m_to, packet);
            lock.lock();
            m_uFailed += bSent ? 0 : 1;
            m_packets.pop_front();
            if (++m_pictures.front().uSent == m_pictures.front().uHandedOver && m_pictures.size() > 1) {
                m_pictures.pop_front();
            }
        }
    }
}
