/*
 * Keeps a fixed array of track references and lends them out, using the reference count to tell
 * which are free. HandOutTrack fills empty places until the array's number of tracks has been
 * made, then looks for a track that nobody else holds, and fails when there is none. Clear empties
 * the array and resets the count, so making starts again.
 */
#include "audio_receive/KroRemoteAudioTrackPool.h"

#include <algorithm>

#include "audio_receive/KroRemoteAudioTrackImp.h"
#include "core/KroOutPointer.h"

namespace kro {
namespace {

// A count of 1 is the array's own reference; the host's would make it at least 2.
bool IsHeldByPoolAlone(const RefPtr<CKroRemoteAudioTrack>& pTrack) {
    return pTrack && pTrack->GetReference() == 1;
}

}  // namespace

CKroRemoteAudioTrackPool::CKroRemoteAudioTrackPool(uint32_t uCallId, IKroAudioTrackStatusSink& statusSink,
                                                   IKroExternalRef& externalRef)
    : m_uCallId(uCallId), m_statusSink(statusSink), m_externalRef(externalRef) {}

// Defined here because the header only declares the track class, and releasing the references
// needs its full definition.
CKroRemoteAudioTrackPool::~CKroRemoteAudioTrackPool() = default;

KroResult CKroRemoteAudioTrackPool::HandOutTrack(const std::weak_ptr<IZubAudioEngine>& pAudioEngine,
                                                 IKroRemoteAudioTrack** ppTrack) {
    const bool bMakeNew = m_nRemoteAudioTrackCount < m_pRemoteAudioTracks.size();
    const auto place = std::ranges::find_if(
        m_pRemoteAudioTracks, [&](const auto& pTrack) { return bMakeNew ? !pTrack : IsHeldByPoolAlone(pTrack); });
    if (place == m_pRemoteAudioTracks.end()) {
        return KRO_E_FAIL;
    }
    RefPtr<CKroRemoteAudioTrack>& pTrack = *place;
    if (bMakeNew) {
        pTrack = MakeRef<CKroRemoteAudioTrack>(pAudioEngine, &m_externalRef);
        if (!pTrack) {
            return KRO_E_OUTOFMEMORY;
        }
        pTrack->SetAudioTrackStatusSink(&m_statusSink);
        ++m_nRemoteAudioTrackCount;
    }
    // Also runs for a reused track, where it does nothing if the track is still initialised.
    if (pTrack->Init(m_uCallId) != KRO_S_OK) {
        pTrack.Reset();
        return KRO_E_FAIL;
    }
    pTrack->SpecialInit4RemoteAudioTrack();
    return HandOut(pTrack, ppTrack);
}

void CKroRemoteAudioTrackPool::Clear() {
    for (RefPtr<CKroRemoteAudioTrack>& pTrack : m_pRemoteAudioTracks) {
        // A track that ends here reports its last stop on the way.
        if (pTrack && !IsHeldByPoolAlone(pTrack)) {
            pTrack->LeaveMediaEngine();
        }
        pTrack.Reset();
    }
    m_nRemoteAudioTrackCount = 0;
}

}  // namespace kro
