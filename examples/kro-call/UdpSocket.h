// IPv4 datagrams, the same on Linux and Windows.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

/// In host byte order.
struct Address {
    static constexpr uint32_t kAnyHost = 0;
    static constexpr uint32_t kLoopback = 0x7F000001;

    uint32_t uHost = kAnyHost;
    uint16_t uPort = 0;

    /// Throws when the name is unknown.
    static Address Resolve(const std::string& host, uint16_t uPort);
    Address NextPortUp() const { return {uHost, static_cast<uint16_t>(uPort + 1)}; }
    std::string Text() const;
};

/// One thread may receive while others send.
class UdpSocket {
public:
    /// Port 0 takes a free one. Throws when the address cannot be had.
    explicit UdpSocket(Address local);
    UdpSocket(const UdpSocket&) = delete;
    ~UdpSocket();

    Address LocalAddress() const;
    bool Send(Address to, std::span<const uint8_t> datagram) const;
    /// The size of the next datagram, or nothing when none comes in time.
    std::optional<uint32_t> Receive(std::span<uint8_t> buffer, Address& from, std::chrono::milliseconds limit) const;

private:
#ifdef _WIN32
    uintptr_t m_socket;
#else
    int m_socket;
#endif
};
