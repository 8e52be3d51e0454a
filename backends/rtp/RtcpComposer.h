// Builds a session's compound RTCP packets from its state. The caller holds the session's lock, and sends the
// packets once it has let go. No packet exceeds the session's packet limit.
#pragma once

#include <vector>

#include "backends/rtp/SessionState.h"

namespace nasp {

/// Compound packets, one behind the other in a buffer that is reused.
class RtcpBatch {
public:
    /// Adds a compound packet; `write` gets an RtcpWriter with room for `uMaxSize` bytes.
    template <class Write>
    void Add(size_t uMaxSize, Write write) {
        const size_t uOffset = m_bytes.size();
        m_bytes.resize(uOffset + uMaxSize);
        RtcpWriter writer(std::span<uint8_t>(m_bytes).subspan(uOffset));
        write(writer);
        m_sizes.push_back(writer.Written().size());
        m_bytes.resize(uOffset + m_sizes.back());
    }

    template <class Visit>
    void ForEach(Visit visit) const {
        WireReader reader(m_bytes);
        for (const size_t uSize : m_sizes) {
            visit(reader.Take(uSize));
        }
    }

    size_t Count() const { return m_sizes.size(); }

    void Clear() {
        m_bytes.clear();
        m_sizes.clear();
    }

private:
    std::vector<uint8_t> m_bytes;
    std::vector<size_t> m_sizes;
};

/// The lowest packet limit under which all that is composed here still fits beside this name.
size_t MinPacketSize(std::string_view sCName);

/// The regular reports: one compound packet for each sent stream, more when the report blocks need them, and the
/// simulcast messages again. Ends a reporting interval.
void ComposeReports(SessionState& state, uint64_t uNow, RtcpBatch& batch);

/// The end of a stream that has sent since it began or last ended: its sender report, its name and a BYE. From now
/// on the regular reports leave it out, until it sends again.
void ComposeGoodbye(const SessionState& state, SentStream& sent, uint64_t uNow, RtcpBatch& batch);

void ComposePictureLoss(SessionState& state, uint32_t uMediaSsrc, bool bFullIntraRequest, RtcpBatch& batch);
void ComposeAnnouncement(const SessionState& state, RtcpBatch& batch);
void ComposeSubscriptions(const SessionState& state, RtcpBatch& batch);

}  // namespace nasp
