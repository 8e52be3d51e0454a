#pragma once

#include "video_receive/KroRemoteVideoTrack.h"

namespace kro {

/// A remote video track whose listen channel is tuned for screen content. It alone has text read from pictures, and
/// tells the host when the stream cannot be decoded. It has no state of its own; threads and locks are the base's.
class CKroRemoteScreenShareTrack final : public CKroRemoteVideoTrack {
public:
    CKroRemoteScreenShareTrack();
    ~CKroRemoteScreenShareTrack() override;

    KroResult Init(uint32_t uCallId);

    KroResult SendEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) override;
    KroResult Uninit() override;
    KroResult InitKroConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t iDirection) override;

    KroResult OnOcrOutput(uint32_t uWidth, uint32_t uHeight, uint32_t uTextLength, const char* pText) override;
    KroResult OnVideoListenChannelError(KroResult error, uint32_t uReason) override;

private:
    KroResult RecogniseText(const KroOcrFrame& frame);
    KroResult CopyToSample(const KroOcrFrame& frame, RefPtr<tolan::IDaxVideoSample>& pSample) const;
};

}  // namespace kro
