// Carries a versioned message of any length in APP packets that keep to the packet limit. Plain data: the owner locks.
#pragma once

#include <optional>
#include <vector>

#include "backends/rtp/WireBytes.h"

namespace nasp {

/// The most that a piece's size field can name.
constexpr size_t kMaxMessageSize = UINT16_MAX;

/// The data of one APP packet.
struct MessagePiece {
    static constexpr size_t kHeaderSize = 8;

    /// Nothing when it lies outside its message. Padding is taken off.
    static std::optional<MessagePiece> Parse(Bytes appData);
    std::vector<uint8_t> Encode() const;

    uint32_t uVersion = 0;
    uint16_t uMessageSize = 0;
    uint16_t uOffset = 0;
    Bytes data;  ///< Whole words, unless it ends the message.
};

/// What we tell the peer again and again; empty until there is something.
class OutgoingMessage {
public:
    void Replace(std::vector<uint8_t> bytes) {
        ++m_uVersion;
        m_bytes = std::move(bytes);
    }

    /// Cuts the message into pieces whose encoded form, padded to a word, has at most `uRoom` bytes.
    std::vector<MessagePiece> Cut(size_t uRoom) const;

private:
    uint32_t m_uVersion = 0;
    std::vector<uint8_t> m_bytes;
};

/// Joins the messages of a few senders at a time. A message grows from its front only: what follows a gap is dropped,
/// and the next repetition goes on from there.
class MessageJoiner {
public:
    /// The whole message, when this piece completes it.
    std::optional<std::vector<uint8_t>> Add(uint32_t uSsrc, const MessagePiece& piece);

private:
    static constexpr size_t kMaxSenders = 16;

    struct Partial {
        uint32_t uSsrc = 0;
        uint32_t uVersion = 0;
        std::vector<uint8_t> bytes;
    };

    std::vector<Partial> m_partials;  ///< Oldest first.
};

/// Versions wrap around.
constexpr bool IsNewer(uint32_t uVersion, uint32_t uThan) {
    return static_cast<int32_t>(uVersion - uThan) > 0;
}

}  // namespace nasp
