#pragma once

#include "gamestate/KroGamestateTrackImp.h"

namespace kro {

/// Hands each buffer that its RTP channel receives to the host's observers, without a copy.
///
/// OnRecvMediaData runs one call at a time on the thread that feeds the session, under the observers' lock; only when
/// a peer sends audio or video to the track as well may it run on the RTP library's timer thread, for what a new source
/// of those sent before it took the track, while a packet that comes meanwhile waits in its own call for its turn. The
/// host's control calls come from one thread at a time.
class CKroRemoteGamestateTrack final : public CKroObject<Offers<IKroGamestateTrack, IKroRTPPackObject>,
                                                         CKroGamestateTrack, nasp::IMediaDataRecvGamestateSink> {
public:
    CKroRemoteGamestateTrack();
    ~CKroRemoteGamestateTrack() override;

    /// The call id is only logged: the identity keeps 0 until the host sets it.
    KroResult Init(uint32_t uCallId);

    KroResult Start(bool) override;
    KroResult Stop() override;
    KroResult Uninit() override;
    KroResult SendMediaData(const uint8_t*, uint32_t, uint32_t) override { return KRO_E_FAIL; }
    KroResult SetRTPChannel(nasp::IRTPChannel* pChannel) override;

    KroResult OnRecvMediaData(nasp::RTPMediaData* pData, void*, const nasp::RecvAudioExtraInfo*) override;
    KroResult GetPlayingSSRCAndSeq(uint32_t*, uint16_t*) override;
    KroResult GetPlayingSSRCAndFlag(uint32_t*, uint8_t*) override { return KRO_E_NOTIMPL; }

private:
    KroResult UpdateIdentityToInstances() override { return KRO_E_FAIL; }

    std::atomic<bool> m_bInitialized{false};
};

}  // namespace kro
