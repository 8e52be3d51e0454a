// Running other programs in a scratch folder, and the UDP ports between them. Linux only.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace kro::test {

/// A new, empty folder that is removed with all it holds.
class WorkFolder {
public:
    WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    ~WorkFolder();

    const std::filesystem::path& Path() const { return m_path; }
    /// Empty for a file that is not there.
    std::string Read(const std::string& name) const;
    void Write(const std::string& name, const std::string& content) const;

private:
    std::filesystem::path m_path;
};

/// A running program, which is killed with this object.
class Program {
public:
    /// `words` are split at spaces.
    Program(const WorkFolder& folder, const std::string& program, const std::string& words);
    Program(const Program&) = delete;
    ~Program();

    /// What it has written to either stream so far.
    std::string Output() const { return m_folder.Read(m_logName); }
    /// As Ctrl-C does.
    void Interrupt() const;
    /// Waits for its exit status; -1 when it does not exit by itself in time.
    int Finish();

private:
    const WorkFolder& m_folder;
    std::string m_logName;
    pid_t m_pid;
};

/// An even port that is free, as is the one above. The system does not hand either to others by itself.
uint16_t FreePortPair();
bool IsBound(uint16_t uPort);

/// A UDP socket of the test's own on a free port of loopback.
class UdpPeer {
public:
    /// On a port of the system's choice, or on `uPort`.
    explicit UdpPeer(uint16_t uPort = 0);
    UdpPeer(const UdpPeer&) = delete;
    ~UdpPeer();

    uint16_t Port() const { return m_uPort; }
    void Send(uint16_t uPort, const std::string& datagram) const;
    /// The next datagram, or nothing when none comes within the limit.
    std::optional<std::string> Receive(std::chrono::milliseconds limit) const;

private:
    int m_socket;
    uint16_t m_uPort = 0;
};

/// What a relay does with a packet: hands it on now, after a delay, or right after the packet that comes next.
struct Relaying {
    std::chrono::milliseconds delay{0};
    bool bAfterNext = false;
};

/// Hands on the datagrams that come to its port, each as `edit` says, which may also change it. `edit` is called on the
/// relay's thread with the datagram's index, counted from 0, until the relay is destroyed.
class PacketRelay {
public:
    using Edit = std::function<Relaying(size_t uIndex, std::string& datagram)>;

    PacketRelay(uint16_t uTo, Edit edit);
    PacketRelay(const PacketRelay&) = delete;
    ~PacketRelay();

    std::string Address() const { return "127.0.0.1:" + std::to_string(m_socket.Port()); }

private:
    struct Delayed {
        std::chrono::steady_clock::time_point due;
        std::string datagram;
    };

    void Run(uint16_t uTo, const Edit& edit);

    /// On a pair of ports of the test's own: a sender sends its RTCP to the port above, which, were this port of the
    /// system's choice, could be a receiver's RTP port.
    const UdpPeer m_socket{FreePortPair()};
    const UdpPeer m_above{static_cast<uint16_t>(m_socket.Port() + 1)};
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

}  // namespace kro::test
