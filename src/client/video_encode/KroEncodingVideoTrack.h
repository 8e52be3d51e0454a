#pragma once

#include "track/KroVideoTrackImp.h"
#include "video_encode/KroVideoEncoder.h"

namespace kro {

/// The level of every video track that sends: it gives the encoder side the first word on options and events. See
/// CKroVideoEncoder for what a concrete track can use, and for the threads.
template <typename T>
class CKroEncodingVideoTrack : public CKroVideoTrack<T>, public CKroVideoEncoder {
    using Base = CKroVideoTrack<T>;

public:
    CKroEncodingVideoTrack(const char* pInterfaceName, EncoderKind eKind)
        : Base(pInterfaceName, KroTrackRole_Local),
          CKroVideoEncoder(eKind, {*this, *this, this->m_eState, this->m_pCodec, this->m_pVideoProcessor}) {}

    KroResult SetCodec(IKroMediaCodec* pCodec) override { return ChangeCodec(pCodec); }

    KroResult SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override {
        const auto result = SetEncoderOption(eOption, pValue, uSize);
        return result ? *result : Base::SetOption(eOption, pValue, uSize);
    }

    KroResult GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override {
        const auto result = GetEncoderOption(eOption, pValue, uSize);
        return result ? *result : Base::GetOption(eOption, pValue, uSize);
    }

    KroResult SendEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) override {
        const auto result = SendEncoderEvent(eEvent, pValue, uSize);
        return result ? *result : Base::SendEvent(eEvent, pValue, uSize);
    }

    KroResult SetRTPChannel(nasp::IRTPChannel* pChannel) override {
        Base::SetRTPChannel(pChannel);
        return SetChannelRTP(pChannel);
    }

    KroResult InitKroConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t iDirection) override {
        LogInitKroConfig(uCallId, eSessionType, iDirection);
        if (Base::InitKroConfig(uCallId, eSessionType, iDirection) != KRO_S_OK) {
            return KRO_E_FAIL;
        }
        InitChannelConfig(uCallId, eSessionType, iDirection);
        return KRO_S_OK;
    }

protected:
    KroResult UpdateIdentityToInstances() override {
        this->CreateZindleEntity();
        return SendIdentity();
    }

    /// A renderer of processed video takes the pictures that leave the processing stage, as the encoder does. Without
    /// a stage yet it waits in its list for the start that makes one.
    KroResult appendExternalRender(tolan::IDaxVideoDeliverer* pRender, KroRenderKind eKind) override {
        if (eKind == KroRenderKind_ProcessedVideo) {
            AddToOutput(this->m_pVideoProcessor.Load().Get(), pRender);
        }
        return KRO_S_OK;
    }

    KroResult removeExternalRender(tolan::IDaxVideoDeliverer* pRender, KroRenderKind eKind) override {
        if (eKind == KroRenderKind_ProcessedVideo) {
            RemoveFromOutput(this->m_pVideoProcessor.Load().Get(), pRender);
        }
        return KRO_S_OK;
    }
};

}  // namespace kro
