#pragma once

#include "video_encode/KroEncodingVideoTrack.h"

namespace kro {

/// The life of the screen-share track's encoder side; the derived class brings the capture:
///
///     class CKroFoo : public CKroObject<Offers<...>, WithObservers<CKroLocalVideoTrackBase<IKroFoo>, ...>, ...>
///
/// Its Init calls InitEngineAndSourceChannel, and its destructor Uninit, so that the channel's thread has left before
/// any part of the object goes. It adds no lock to those of the levels below.
template <typename T>
class CKroLocalVideoTrackBase : public CKroEncodingVideoTrack<T> {
public:
    explicit CKroLocalVideoTrackBase(const char* pInterfaceName)
        : CKroEncodingVideoTrack<T>(pInterfaceName, kShareEncoder) {
        KRO_ENCODER_LOG(Detail, "CKroLocalVideoTrackBase::CKroLocalVideoTrackBase begin");
        KRO_ENCODER_LOG(Info, "CKroLocalVideoTrackBase::CKroLocalVideoTrackBase end");
    }

    ~CKroLocalVideoTrackBase() override {
        KRO_ENCODER_LOG(Detail, "CKroLocalVideoTrackBase::~CKroLocalVideoTrackBase begin");
        CKroLocalVideoTrackBase::Uninit();
        KRO_ENCODER_LOG(Info, "CKroLocalVideoTrackBase::~CKroLocalVideoTrackBase end");
    }

    KroResult Start(bool) override {
        if (const auto result = this->BeginStart()) {
            return *result;
        }
        this->SetChannelParam({tolan::DAX_ENABLE_CVO, this->m_bEnableCVO});
        const KroResult result = StartCapturer();
        return result != KRO_S_OK ? result : this->FinishStart();
    }

    KroResult Stop() override {
        if (const auto result = this->BeginStop()) {
            return *result;
        }
        this->StopSending();
        StopCapturer();
        return this->FinishStop();
    }

    KroResult Uninit() override {
        KRO_ENCODER_LOG(Detail, "CKroLocalVideoTrackBase::Uninit begin");
        this->Stop();
        this->m_pCodec.Store(nullptr);
        this->UnInitEngineAndSourceChannel("UnInitEngineAndSourceChannel");
        this->m_eState = KroTrackState_Stopped;
        KRO_ENCODER_LOG(Info, "CKroLocalVideoTrackBase::Uninit end");
        return KRO_S_OK;
    }

    KroResult GetProcessingStatistics(KroVideoStatistics*) override { return KRO_S_OK; }

protected:
    /// A failure is logged and leaves the track in the error state.
    KroResult InitEngineAndSourceChannel() {
        const TrackOperation operation = this->Operation("InitEngineAndSourceChannel");
        KroResult result = this->Checked(operation, "CreateDefaultVideoCodec()", CreateDefaultVideoCodec());
        result = result == KRO_S_OK ? this->CreateSourceChannel(operation) : result;
        if (result != KRO_S_OK) {
            return this->FailTrack(result);
        }
        this->PrepareSourceChannel(GetDefaultCodecType());
        tolan::EncoderConfig config{};
        GetDefaultEncodeConfig(config);
        this->m_stEncodeConfig.Store(TopLayerOf(config));
        this->SourceChannel()->SetConfigParams(&config);
        return KRO_S_OK;
    }

    virtual KroResult CreateDefaultVideoCodec() {
        return this->CreateCodec(this->Operation("Init"), kDefaultSendCodec);
    }

    /// Leaves at least one layer in the record. The channel exists.
    virtual void GetDefaultEncodeConfig(tolan::EncoderConfig& config) {
        static constexpr EncoderLayer kLayers[] = {
            {160, 90, 6.0F}, {320, 180, 12.0F}, {640, 360, 30.0F}, {1280, 720, 30.0F}};
        this->SourceChannel()->GetConfigParams(&config);
        SetEncoderLayers(config, tolan::EngineCodec_H264Svc, kLayers);
    }

    virtual KroCodecType GetDefaultCodecType() const { return kDefaultSendCodec.eCodecType; }

    /// A failure goes to the host and leaves the state as it was.
    virtual KroResult StartCapturer() { return KRO_E_NOTIMPL; }
    virtual KroResult StopCapturer() { return KRO_E_NOTIMPL; }
};

}  // namespace kro
