// The tracks of a session and their RTP channels.
#include <algorithm>

#include "kro/KroTrackOptions.h"
#include "platform/rtp/RTPChannel.h"
#include "session/KroMediaSession.h"

namespace kro {
namespace {

/// Prints ", track type = 1, handle = 0x...".
struct TrackTag {
    KroTrackType eType;
    const IKroMediaTrack* pTrack;

    friend CYqTextFormator& operator<<(CYqTextFormator& line, TrackTag tag) {
        return line << ", track type = " << tag.eType << ", handle = " << tag.pTrack;
    }
};

// A track that cannot tell its role counts as having the zero value of KroTrackRole, even if it
// wrote something before it failed.
KroTrackRole RoleOf(IKroMediaTrack& track) {
    KroTrackRole eRole{};
    return track.GetTrackRole(&eRole) == KRO_S_OK ? eRole : KroTrackRole{};
}

// The track's result is not checked, so a failure that writes nothing reads as label 0. Where that
// matters, as in the search by label, HasLabel is used instead.
uint32_t LabelOf(IKroMediaTrack& track) {
    uint32_t uLabel = 0;
    track.GetTrackLabel(&uLabel);
    return uLabel;
}

KroResult SetMaxPayloadSize(IKroMediaTrack& track, uint32_t uSize) {
    return track.SetOption(KroTrackOption_MaxPayloadSize, &uSize, sizeof(uSize));
}

}  // namespace

// Checks the track, gives it a channel and only then lists it. The lock is held from the search
// for a duplicate to the last list entry, so two threads cannot add the same track twice.
KroResult CKroMediaSession::AddTrack(IKroMediaTrack* pTrack) {
    KroTrackType eType{};
    if (const KroResult result = CheckTrack("AddTrack", pTrack, eType); result != KRO_S_OK) {
        return result;
    }
    const TrackTag track{eType, pTrack};

    const std::lock_guard lock(m_lockTracks);
    // Adding a track again succeeds and changes nothing; above all it must not get a second
    // channel in place of the one in use.
    if (HasTrack(pTrack)) {
        KRO_WARNING_THIS(KRO_SESSION("AddTrack, same track") << track);
        return KRO_S_OK;
    }
    // Done before the lists change, so a track without a channel never appears in them.
    if (GiveChannel(*pTrack, eType) != KRO_S_OK) {
        return KRO_E_FAIL;
    }
    // This list holds a reference, while the list of local tracks keeps plain pointers. A local
    // entry must therefore never outlast its entry here.
    m_listTracks.emplace_back(pTrack);
    if (RoleOf(*pTrack) == KroTrackRole_Local) {
        m_listLocalTracks.push_back(pTrack);
        // A track that refuses the limit is only reported and stays in the session. The limit is 0
        // unless the mode is SingleUnit.
        if (SetMaxPayloadSize(*pTrack, TrackPayloadLimit()) != KRO_S_OK) {
            KRO_WARNING_THIS(KRO_SESSION("AddTrack, SetOption(KroTrackOption_MaxPayloadSize) fail") << track);
        }
    }
    KRO_INFO_THIS("CKroMediaSession::AddTrack, add a track, type = " << eType << ", role = " << RoleOf(*pTrack)
                                                                     << ", label = " << LabelOf(*pTrack)
                                                                     << ", handle = " << pTrack);
    return KRO_S_OK;
}

KroResult CKroMediaSession::RemoveTrack(IKroMediaTrack* pTrack) {
    KroTrackType eType{};
    if (const KroResult result = CheckTrack("RemoveTrack", pTrack, eType); result != KRO_S_OK) {
        return result;
    }
    const TrackTag track{eType, pTrack};

    // The erase below drops the session's reference, which may be the last one. This reference
    // keeps the track usable for TakeChannel and the closing trace.
    const RefPtr<IKroMediaTrack> pKeptAlive = pTrack;
    {
        // The lock covers just the two lists. It is released before the channel is taken away, so
        // calls into the track and the transport do not run under it.
        const std::lock_guard lock(m_lockTracks);
        // std::erase returns how many entries it removed; 0 means the track was not in this
        // session, as when it is removed a second time.
        if (std::erase(m_listTracks, pKeptAlive) == 0) {
            KRO_WARNING_THIS(KRO_SESSION("RemoveTrack, can't find track") << track);
            return KRO_E_INVALIDARG;
        }
        std::erase(m_listLocalTracks, pTrack);
    }
    // By now the track is out of both lists, so a failure here is only logged and the removal
    // still succeeds.
    if (!TakeChannel(*pTrack)) {
        KRO_WARNING_THIS(KRO_SESSION("RemoveTrack, query RTP pack interface fail") << track);
    }
    KRO_INFO_THIS("CKroMediaSession::RemoveTrack, remove a track, type = " << eType << ", role = " << RoleOf(*pTrack)
                                                                           << ", lable = " << LabelOf(*pTrack)
                                                                           << ", handle = " << pTrack);
    return KRO_S_OK;
}

// The missing client is tested first, so it wins over a bad track. eTrackType is filled for the
// caller, who uses it in later messages; both callers set it to the zero value beforehand.
KroResult CKroMediaSession::CheckTrack(const char* pOperation, IKroMediaTrack* pTrack, KroTrackType& eTrackType) const {
    if (!m_pRTPSessionClient) {
        return KRO_E_INVALIDPOINTER;
    }
    if (!pTrack) {
        KRO_ERROR_THIS("CKroMediaSession::" << pOperation << ", invalid track, m_eSessionType = " << m_eSessionType);
        return KRO_E_INVALIDARG;
    }
    if (pTrack->GetTrackType(&eTrackType) != KRO_S_OK || !m_traits.Accepts(eTrackType)) {
        KRO_ERROR_THIS("CKroMediaSession::" << pOperation << ", error track type, m_eSessionType = " << m_eSessionType
                                            << (TrackTag{eTrackType, pTrack}));
        return KRO_E_INVALIDARG;
    }
    return KRO_S_OK;
}

// Does not lock: the caller must hold m_lockTracks, as AddTrack does.
bool CKroMediaSession::HasTrack(const IKroMediaTrack* pTrack) const {
    return std::find(m_listTracks.begin(), m_listTracks.end(), pTrack) != m_listTracks.end();
}

// Runs under the lock that AddTrack holds. The pack interface is queried before the channel is
// created, so a track without it costs no channel.
KroResult CKroMediaSession::GiveChannel(IKroMediaTrack& track, KroTrackType eTrackType) {
    const auto pPack = Query<IKroRTPPackObject>(&track);
    if (!pPack) {
        KRO_ERROR_THIS(KRO_SESSION("AddTrack, query RTP pack interface fail") << (TrackTag{eTrackType, &track}));
        return KRO_E_FAIL;
    }
    const uint32_t uLabel = LabelOf(track);
    uint32_t uSSRC = 0;
    // Held for this call only, so that a channel which the track does not take is freed.
    const RefPtr<nasp::IRTPChannel> pChannel = m_pRTPSessionClient->CreateRTPChannel(uLabel, &uSSRC);
    if (!pChannel) {
        KRO_ERROR_THIS(KRO_SESSION("AddTrack, create RTP channel fail")
                       << ", track type = " << eTrackType << ", label = " << uLabel << ", handle = " << &track);
        return KRO_E_FAIL;
    }
    pPack->SetRTPChannel(pChannel.Get());
    return KRO_S_OK;
}

// False means only that the track has no pack interface. A track that has the interface but no
// channel still gives true, and then nothing has to be ended.
bool CKroMediaSession::TakeChannel(IKroMediaTrack& track) {
    const auto pPack = Query<IKroRTPPackObject>(&track);
    if (!pPack) {
        return false;
    }
    nasp::IRTPChannel* pHeld = nullptr;
    pPack->GetRTPChannel(&pHeld);
    // Taken before the track lets go of the channel, because that may drop the last other
    // reference while EndSending is still to come.
    const RefPtr<nasp::IRTPChannel> pChannel = pHeld;
    pPack->SetRTPChannel(nullptr);
    // Nothing of the track sends on it any more, and the transport is still there: the peer hears that the stream has
    // ended, which a receiver such as ffmpeg waits for.
    if (pChannel) {
        pChannel->EndSending();
    }
    return true;
}

// Returns a copy made under the lock, so that the caller can go through the tracks and call them
// after the lock has been released.
CKroMediaSession::Tracks CKroMediaSession::LocalTracks() const {
    const std::lock_guard lock(m_lockTracks);
    return Tracks(m_listLocalTracks.begin(), m_listLocalTracks.end());
}

// If several local tracks share the label, the one added first is returned. The returned reference
// is made while the lock is still held, so a removal on another thread cannot free the track in
// between.
RefPtr<IKroMediaTrack> CKroMediaSession::FirstLocalTrack(uint32_t uLabel) const {
    const std::lock_guard lock(m_lockTracks);
    for (IKroMediaTrack* pTrack : m_listLocalTracks) {
        if (HasLabel(*pTrack, uLabel)) {
            return pTrack;
        }
    }
    return nullptr;
}

// A failed query is no match. Otherwise a track that cannot tell its label would be found under
// label 0.
bool CKroMediaSession::HasLabel(IKroMediaTrack& track, uint32_t uLabel) {
    uint32_t uOwn = 0;
    return track.GetTrackLabel(&uOwn) == KRO_S_OK && uOwn == uLabel;
}

// With a maximum of 1200, SingleUnit gives 1200 and every other mode gives 0.
uint32_t CKroMediaSession::TrackPayloadLimit() const {
    return m_ePacketizationMode == KroPacketizationMode_SingleUnit ? m_uMaxRTPPayloadSize.load() : 0;
}

KroResult CKroMediaSession::ApplyMaxPayloadSize(uint32_t uSize) {
    // Kept for compatibility: only the last track's answer counts.
    KroResult result = KRO_S_OK;
    // A failure does not stop the loop, so the tracks after it still get the size. If the first of
    // two tracks fails and the second succeeds, the result is KRO_S_OK, as it is when there are no
    // local tracks.
    for (const auto& pTrack : LocalTracks()) {
        result = SetMaxPayloadSize(*pTrack, uSize);
    }
    return result;
}

}  // namespace kro
