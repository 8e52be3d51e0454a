#include "Programs.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "kro/KroSessionOptions.h"
#include "support/Wait.h"

namespace kro::test {

WorkFolder::WorkFolder() {
    std::string pattern = std::filesystem::temp_directory_path() / "kro-interop-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create " + pattern);
    }
    m_path = pattern;
}

WorkFolder::~WorkFolder() {
    std::filesystem::remove_all(m_path);
}

std::string WorkFolder::Read(const std::string& name) const {
    std::ostringstream content;
    content << std::ifstream(m_path / name, std::ios::binary).rdbuf();
    return content.str();
}

void WorkFolder::Write(const std::string& name, const std::string& content) const {
    std::ofstream(m_path / name, std::ios::binary) << content;
}

Program::Program(const WorkFolder& folder, const std::string& program, const std::string& words) : m_folder(folder) {
    static int s_iStarted = 0;
    m_logName = "program" + std::to_string(++s_iStarted) + ".log";

    std::istringstream stream(words);
    std::vector<std::string> arguments{program};
    arguments.insert(arguments.end(), std::istream_iterator<std::string>(stream), {});
    std::vector<char*> pointers(arguments.size() + 1);
    for (size_t i = 0; i < arguments.size(); ++i) {
        pointers[i] = arguments[i].data();
    }

    m_pid = fork();
    if (m_pid < 0) {
        throw std::runtime_error("cannot start " + program);
    }
    if (m_pid == 0) {
        if (chdir(folder.Path().c_str()) == 0) {
            const int iLog = creat(m_logName.c_str(), S_IRUSR | S_IWUSR);
            dup2(iLog, STDOUT_FILENO);
            dup2(iLog, STDERR_FILENO);
            execvp(pointers[0], pointers.data());
        }
        std::perror(pointers[0]);
        _exit(EXIT_FAILURE);
    }
}

Program::~Program() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

void Program::Interrupt() const {
    if (m_pid > 0) {
        kill(m_pid, SIGINT);
    }
}

int Program::Finish() {
    int iStatus = 0;
    const bool bEnded = WaitFor([&] {
        if (m_pid > 0 && waitpid(m_pid, &iStatus, WNOHANG) == m_pid) {
            m_pid = 0;
        }
        return m_pid == 0;
    });
    return bEnded && WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

namespace {

sockaddr_in Loopback(uint16_t uPort) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uPort);
    return address;
}

}  // namespace

UdpPeer::UdpPeer(uint16_t uPort) : m_socket(socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in address = Loopback(uPort);
    socklen_t size = sizeof(address);
    if (bind(m_socket, reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(m_socket);
        throw std::runtime_error("cannot bind a UDP socket on loopback");
    }
    m_uPort = ntohs(address.sin_port);
}

UdpPeer::~UdpPeer() {
    close(m_socket);
}

void UdpPeer::Send(uint16_t uPort, const std::string& datagram) const {
    const sockaddr_in to = Loopback(uPort);
    if (sendto(m_socket, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) < 0) {
        throw std::runtime_error("cannot send to port " + std::to_string(uPort));
    }
}

std::optional<std::string> UdpPeer::Receive(std::chrono::milliseconds limit) const {
    pollfd request{m_socket, POLLIN, 0};
    std::string datagram(kKroMaxPacketSize, '\0');
    if (poll(&request, 1, static_cast<int>(limit.count())) <= 0) {
        return std::nullopt;
    }
    const ssize_t iSize = recv(m_socket, datagram.data(), datagram.size(), 0);
    if (iSize < 0) {
        return std::nullopt;
    }
    datagram.resize(static_cast<size_t>(iSize));
    return datagram;
}

PacketRelay::PacketRelay(uint16_t uTo, Edit edit) : m_thread([this, uTo, edit = std::move(edit)] { Run(uTo, edit); }) {}

PacketRelay::~PacketRelay() {
    m_bStop = true;
    m_thread.join();
}

void PacketRelay::Run(uint16_t uTo, const Edit& edit) {
    constexpr std::chrono::milliseconds kPoll(20);
    std::vector<Delayed> delayed;
    std::optional<std::string> held;
    for (size_t uIndex = 0; !m_bStop;) {
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(delayed, [&](const Delayed& packet) {
            if (packet.due > now) {
                return false;
            }
            m_socket.Send(uTo, packet.datagram);
            return true;
        });
        auto wait = kPoll;
        for (const Delayed& packet : delayed) {
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(packet.due - now));
        }
        std::optional<std::string> datagram = m_socket.Receive(wait);
        if (!datagram) {
            continue;
        }
        const Relaying relaying = edit(uIndex++, *datagram);
        if (relaying.bAfterNext && !held) {
            held = std::move(datagram);
            continue;
        }
        if (relaying.delay.count() > 0) {
            delayed.push_back({std::chrono::steady_clock::now() + relaying.delay, std::move(*datagram)});
        } else {
            m_socket.Send(uTo, *datagram);
        }
        if (held) {
            m_socket.Send(uTo, *std::exchange(held, std::nullopt));
        }
    }
}

uint16_t FreePortPair() {
    // Below the range from which the system takes the ports of unbound sockets.
    std::uniform_int_distribution<uint16_t> half(10000, 16000);
    for (std::random_device random;;) {
        const auto uPort = static_cast<uint16_t>(2 * half(random));
        if (!IsBound(uPort) && !IsBound(uPort + 1)) {
            return uPort;
        }
    }
}

// Trying to bind the port would tell too, but could take it away from the program that is about to.
bool IsBound(uint16_t uPort) {
    for (const char* pTable : {"/proc/net/udp", "/proc/net/udp6"}) {
        std::ifstream table(pTable);
        for (std::string line; std::getline(table, line);) {
            unsigned uLocal = 0;
            if (std::sscanf(line.c_str(), " %*u: %*[0-9A-F]:%X", &uLocal) == 1 && uLocal == uPort) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace kro::test
