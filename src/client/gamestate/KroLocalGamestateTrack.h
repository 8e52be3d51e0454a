#pragma once

#include <optional>

#include "gamestate/KroGamestateTrackImp.h"

namespace kro {

/// Hands each of the host's buffers straight to its RTP channel.
///
/// SendMediaData works on any thread, and holds no lock while the channel sends. The VID has a leaf lock.
class CKroLocalGamestateTrack final
    : public CKroObject<Offers<IKroGamestateTrack, IKroMediaEventNotifier, IKroRTPPackObject>, CKroGamestateTrack> {
public:
    CKroLocalGamestateTrack();
    ~CKroLocalGamestateTrack() override;

    KroResult Init(uint32_t uCallId);

    KroResult InitKroConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t iDirection) override;
    KroResult SetCodec(IKroMediaCodec*) override { return KRO_E_NOTIMPL; }
    KroResult SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;
    KroResult GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;
    KroResult Start(bool) override;
    KroResult Stop() override;
    KroResult Uninit() override;
    KroResult SendMediaData(const uint8_t* pData, uint32_t uLength, uint32_t uTimestamp) override;

private:
    KroResult SetVids(const KroVidList& list);

    /// The first of the host's VIDs, which is the only one that travels.
    CYqGuarded<std::optional<uint8_t>> m_vid;
};

}  // namespace kro
