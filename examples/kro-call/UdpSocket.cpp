/*
 * Sends and receives IPv4 datagrams through Winsock or POSIX sockets, with small aliases hiding
 * the difference. Address holds host and port in host byte order, and ToNative and FromNative swap
 * them at each system call. A socket is bound from construction until its destructor closes it.
 * Resolving and binding throw on failure, while Send and Receive report it in their result, so a
 * streaming loop can carry on.
 */
#include "UdpSocket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

#ifdef _WIN32
// Winsock calls fail until WSAStartup has run, which initialising this variable does. Nothing
// reads the variable itself.
[[maybe_unused]] const int g_iWinsockStarted = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
}();
const auto Close = closesocket;
const auto Poll = WSAPoll;

std::string LastError() {
    const int iError = WSAGetLastError();
    return iError == WSAEADDRINUSE ? "Address already in use" : "socket error " + std::to_string(iError);
}
#else
const auto Close = close;
const auto Poll = poll;

std::string LastError() {
    return std::strerror(errno);
}
#endif

/// A key frame comes as one burst. The system may grant less.
constexpr int kReceiveBufferBytes = 8 << 20;

sockaddr_in ToNative(Address address) {
    sockaddr_in native{};
    native.sin_family = AF_INET;
    native.sin_addr.s_addr = htonl(address.uHost);
    native.sin_port = htons(address.uPort);
    return native;
}

Address FromNative(const sockaddr_in& native) {
    return {static_cast<uint32_t>(ntohl(native.sin_addr.s_addr)), ntohs(native.sin_port)};
}

}  // namespace

Address Address::Resolve(const std::string& host, uint16_t uPort) {
    addrinfo hints{};
    // Restricting the search to AF_INET is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* pFound = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &pFound) != 0) {
        throw std::runtime_error("cannot find an IPv4 address for '" + host + "'");
    }
    const Address found = FromNative(*reinterpret_cast<const sockaddr_in*>(pFound->ai_addr));
    freeaddrinfo(pFound);
    // No service was asked for, so the port found means nothing and the caller's is used.
    return {found.uHost, uPort};
}

std::string Address::Text() const {
    // The shift binds before the mask: for 0x7F000001 the four calls give 127, 0, 0 and 1.
    const auto byte = [this](int iShift) { return std::to_string(uHost >> iShift & 0xFF); };
    return byte(24) + "." + byte(16) + "." + byte(8) + "." + byte(0) + ":" + std::to_string(uPort);
}

UdpSocket::UdpSocket(Address local) : m_socket(socket(AF_INET, SOCK_DGRAM, 0)) {
    const sockaddr_in native = ToNative(local);
    if (bind(m_socket, reinterpret_cast<const sockaddr*>(&native), sizeof(native)) != 0) {
        // Read before Close, which may overwrite the error. The socket must be closed here,
        // because the destructor does not run when a constructor throws.
        const std::string reason = LastError();
        Close(m_socket);
        throw std::runtime_error("cannot listen on " + local.Text() + ": " + reason);
    }
    // The result is ignored, since a smaller buffer still works.
    setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&kReceiveBufferBytes), sizeof(int));
}

UdpSocket::~UdpSocket() {
    Close(m_socket);
}

Address UdpSocket::LocalAddress() const {
    sockaddr_in native{};
    socklen_t size = sizeof(native);
    // After binding to port 0 this is how the port chosen becomes known; Stream::Bind needs it to
    // take the one above for RTCP.
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&native), &size);
    return FromNative(native);
}

bool UdpSocket::Send(Address to, std::span<const uint8_t> datagram) const {
    const sockaddr_in native = ToNative(to);
    return sendto(m_socket, reinterpret_cast<const char*>(datagram.data()), static_cast<int>(datagram.size()), 0,
                  reinterpret_cast<const sockaddr*>(&native), sizeof(native)) >= 0;
}

std::optional<uint32_t> UdpSocket::Receive(std::span<uint8_t> buffer, Address& from,
                                           std::chrono::milliseconds limit) const {
    pollfd request{m_socket, POLLIN, 0};
    // Zero is a timeout and a negative value an error; the caller sees no difference and simply
    // tries again.
    if (Poll(&request, 1, static_cast<int>(limit.count())) <= 0) {
        return std::nullopt;
    }
    sockaddr_in native{};
    socklen_t size = sizeof(native);
    const auto iLength = recvfrom(m_socket, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                                  reinterpret_cast<sockaddr*>(&native), &size);
    // Written even if recvfrom failed, so it counts only when a length is returned.
    from = FromNative(native);
    // An empty datagram gives a length of 0, which is not the same as nothing received.
    return iLength < 0 ? std::nullopt : std::optional(static_cast<uint32_t>(iLength));
}
