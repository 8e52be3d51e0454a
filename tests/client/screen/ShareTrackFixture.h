#pragma once

#include "CaptureDoubles.h"
#include "backends/config/ConfigControl.h"
#include "backends/video/DaxControl.h"
#include "kro/KroLocalScreenShareTrack.h"
#include "kro/KroRTPTypes.h"
#include "kro/KroScreenSource.h"
#include "platform/util/KroObject.h"
#include "support/ShareModule.h"

namespace kro::test {

/// A camera as a host describes it. A name that fills the buffer gets no zero byte.
class CameraSource final : public CKroObjectOf<IKroScreenSource> {
public:
    explicit CameraSource(std::string name) : m_name(std::move(name)) {}

    KroResult GetSourceType(eKroScreenSourceType* pType) override {
        *pType = KroScreenSourceType_Camera;
        return KRO_S_OK;
    }
    KroResult GetSourceId(char* pBuffer, uint32_t* pLength) override {
        *pLength = static_cast<uint32_t>(m_name.copy(pBuffer, *pLength));
        return KRO_S_OK;
    }
    KroResult GetSourceName(char*, int32_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetSourceData(void*, uint32_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetSourceRect(KroScreenRect*) override { return KRO_E_NOTIMPL; }
    KroResult GetSourceFlag(bool*) override { return KRO_E_NOTIMPL; }
    uint64_t GetSourceHandle() override { return 0; }

private:
    const std::string m_name;
};

/// A screen-share track on the real sharing module, with a camera at hand and a clock that only the test moves.
class ShareTrackTest : public CaptureTest {
protected:
    using Lines = std::vector<std::string>;
    using EncoderSink = tolan::IDaxVideoSourceChannelNotifySink;

    static constexpr uint32_t kCallId = 7;

    ShareTrackTest() {
        daxControl::SetCameras({camera});
        EXPECT_OK(pEngine->CreateLocalScreenShareTrack(pTrack.Receive()));
        EXPECT_OK(pTrack->AddObserver(&events));
    }

    ~ShareTrackTest() override {
        pTrack.Reset();
        daxControl::Reset();
        configControl::Reset();
    }

    template <typename T>
    KroResult SetShare(uint32_t eOption, T value) {
        const KroShareTrackOptionData data{static_cast<eKroShareConfigOption>(eOption), &value, sizeof(value)};
        return Set(pTrack, KroTrackOption_SetShareOption, data);
    }

    RefPtr<IKroScreenSource> Source(eKroScreenSourceType eType, int32_t iIndex = 0) {
        RefPtr<IKroScreenSourceEnumerator> pEnumerator;
        RefPtr<IKroScreenSource> pSource;
        EXPECT_OK(pEngine->CreateScreenSourceEnumerator(pEnumerator.Receive(), eType, false));
        EXPECT_OK(pEnumerator->GetSource(iIndex, pSource.Receive()));
        return pSource;
    }

    KroResult ChooseCamera() { return pTrack->AddScreenSource(MakeRef<CameraSource>(camera.uniqueName).Get()); }

    RefPtr<IKroExternalInputter> Inputter() {
        RefPtr<IKroExternalInputter> pInputter;
        EXPECT_OK(pTrack->GetExternalInputter(pInputter.Receive()));
        return pInputter;
    }

    /// Lets a report go from the module's thread over the callback thread to the encoder's, and back.
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            yqControl::Settle();
        }
    }

    /// The smaller display, 320 x 240.
    void StartDisplay() {
        ASSERT_OK(Set(pTrack, KroTrackOption_SelectSharedDisplay, share_module::kSideDisplay));
        ASSERT_OK(pTrack->Start());
        Settle();
    }

    KroTrackState State() const {
        KroTrackState eState{};
        pTrack->GetTrackState(&eState);
        return eState;
    }

    static daxControl::StoredValue Param(tolan::ChannelParam eParam) {
        return daxControl::SourceChannels().at(0).params[eParam];
    }

    /// The arguments of a capturer's last call of that method, with their brackets; empty when there was none.
    std::string LastCapturerCall(const std::string& method) const {
        const std::string name = "IShareCaptureEngine::" + method;
        const Lines calls = probe.Calls({name});
        return calls.empty() ? "" : calls.back().substr(name.size());
    }

    ShareModule module;
    CaptureLog events;
    daxControl::Camera camera = daxControl::MakeCamera(1);
    RefPtr<IKroMediaEngineInternal> pEngine = NewEngine(kCallId);
    RefPtr<IKroLocalScreenShareTrack> pTrack;
};

}  // namespace kro::test
