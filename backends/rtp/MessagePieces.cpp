/*
 * Splits a versioned message into pieces and joins them again for each sender. Cut gives a piece
 * the version, the whole size and its byte offset, Encode and Parse turn it into APP data and
 * back, and Add grows that sender's message until the size is reached.
 */
#include "backends/rtp/MessagePieces.h"

namespace nasp {

std::optional<MessagePiece> MessagePiece::Parse(Bytes appData) {
    WireReader reader(appData);
    MessagePiece piece{reader.Read<uint32_t>(), reader.Read<uint16_t>(), reader.Read<uint16_t>(), reader.Rest()};
    // Refusing an offset equal to the size also refuses a size of 0, and keeps the subtraction
    // below above zero.
    if (!reader.Ok() || piece.uOffset >= piece.uMessageSize) {
        return std::nullopt;
    }
    piece.data = piece.data.first(std::min(piece.data.size(), size_t{piece.uMessageSize} - piece.uOffset));
    return piece;
}

std::vector<uint8_t> MessagePiece::Encode() const {
    std::vector<uint8_t> bytes(kHeaderSize + data.size());
    WireWriter writer(bytes);
    writer.Write(uVersion);
    writer.Write(uMessageSize);
    writer.Write(uOffset);
    writer.Append(data);
    return bytes;
}

std::vector<MessagePiece> OutgoingMessage::Cut(size_t uRoom) const {
    // Whole words, so that only the last piece needs padding: a room of 31 gives (31 - 8) / 4 * 4
    // = 20.
    const size_t uStep = (uRoom - MessagePiece::kHeaderSize) / kWordSize * kWordSize;
    std::vector<MessagePiece> pieces;
    for (size_t uOffset = 0; uOffset < m_bytes.size(); uOffset += uStep) {
        pieces.push_back({m_uVersion, static_cast<uint16_t>(m_bytes.size()), static_cast<uint16_t>(uOffset),
                          Bytes(m_bytes).subspan(uOffset, std::min(uStep, m_bytes.size() - uOffset))});
    }
    return pieces;
}

std::optional<std::vector<uint8_t>> MessageJoiner::Add(uint32_t uSsrc, const MessagePiece& piece) {
    auto partial = std::ranges::find(m_partials, uSsrc, &Partial::uSsrc);
    if (partial == m_partials.end()) {
        if (m_partials.size() == kMaxSenders) {
            m_partials.erase(m_partials.begin());
        }
        partial = m_partials.insert(m_partials.end(), {uSsrc, piece.uVersion, {}});
    } else if (IsNewer(piece.uVersion, partial->uVersion)) {
        *partial = {uSsrc, piece.uVersion, {}};
    }
    std::vector<uint8_t>& bytes = partial->bytes;
    if (piece.uVersion != partial->uVersion || piece.uOffset > bytes.size()) {
        return std::nullopt;
    }
    // A repeated piece overwrites its bytes and must not shorten what is already there.
    bytes.resize(std::max(bytes.size(), piece.uOffset + piece.data.size()));
    std::ranges::copy(piece.data, bytes.begin() + piece.uOffset);
    if (bytes.size() < piece.uMessageSize) {
        return std::nullopt;
    }
    std::vector<uint8_t> message = std::move(bytes);
    // No trace of the finished version stays, so its next full repetition is returned again.
    m_partials.erase(partial);
    return message;
}

}  // namespace nasp
