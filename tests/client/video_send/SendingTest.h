/*
 * Gives tests of outgoing video a session whose clock stands still, a camera of small pictures,
 * and helpers that turn what the engine did into values to compare. A test makes a track and
 * drives it; the observer, the renderers and the endpoint's transport keep what comes out, and the
 * fixture reads it back as text or bytes. Camera and configuration settings live outside the
 * fixture, so its destructor resets them for the next test.
 */
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <span>
#include <sstream>

#include <gmock/gmock.h>

#include "backends/config/ConfigControl.h"
#include "backends/util/YqControl.h"
#include "backends/video/DaxControl.h"
#include "kro/KroExternalMedia.h"
#include "kro/KroLocalVideoTrack.h"
#include "kro/KroMediaTransport.h"
#include "kro/KroVideoEffect.h"
#include "support/Endpoints.h"
#include "support/Engine.h"
#include "support/Recorder.h"
#include "support/TraceRecorder.h"

namespace kro::test {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::FieldsAre;
using ::testing::IsEmpty;

/// "name 1 2", the form in which these tests note a call or a record.
template <typename... Args>
std::string Words(const char* pName, Args... args) {
    // Unary plus promotes bool and small integers to int, so they print as numbers and not as
    // characters: Words("away", true) gives "away 1", and a uint8_t of 65 gives 65, not A.
    std::ostringstream text;
    text << pName;
    ((text << ' ' << +args), ...);
    return text.str();
}

class EncoderObserver final : public IKroLocalVideoTrackObserver {
public:
    KroResult OnEncodedResolutionUpdate(uint32_t uWidth, uint32_t uHeight) override {
        return Note("size", uWidth, uHeight);
    }
    KroResult OnEncodedFrameRateUpdate(uint32_t uFrameRate) override { return Note("rate", uFrameRate); }
    KroResult OnGestureDetectionResult(int32_t iGestureIndex) override { return Note("gesture", iGestureIndex); }
    KroResult OnBrbResult(bool bAway) override { return Note("away", bAway); }

    KroResult OnProcessingOutputChanged(const KroProcessingOutputInfo* pInfo) override {
        return Note("output", pInfo->uOutputWidth, pInfo->uOutputHeight);
    }

    KroResult OnStreamBandwidthUpdate(const KroEncodedStreamBandwidth* pBandwidth) override {
        bandwidths.Add(*pBandwidth);
        return KRO_S_OK;
    }

    Recorder<std::string> calls;
    Recorder<KroEncodedStreamBandwidth> bandwidths;
    std::function<void(const std::string&)> onCall;  ///< Set it while nothing reports.

private:
    template <typename... Args>
    KroResult Note(const char* pName, Args... args) {
        const std::string call = Words(pName, args...);
        // The hook runs on the reporting thread and before the call is added, so a test that reads
        // calls from inside it does not find this one yet.
        if (onCall) {
            onCall(call);
        }
        calls.Add(call);
        return KRO_S_OK;
    }
};

/// Counts what a renderer of that kind is given.
class CountingRenderer final : public IKroExternalRenderer {
public:
    explicit CountingRenderer(KroRenderKind eKind) : m_eKind(eKind) {}

    KroRenderKind GetRenderKind() override { return m_eKind; }

    KroResult RenderMediaData(IKroMediaPackage*) override {
        ++uPictures;
        return KRO_S_OK;
    }

    KroResult RenderMediaData(uint32_t, KroMediaFormatType eType, const void*, const uint8_t*, uint32_t) override {
        uEncodedFrames += eType == KroMediaFormatType_VideoEncoded;
        return KRO_S_OK;
    }

    std::atomic<uint32_t> uPictures{0};
    std::atomic<uint32_t> uEncodedFrames{0};

private:
    const KroRenderKind m_eKind;
};

/// Acts once, inside the first call that reaches it.
struct FirstCall {
    void operator()() {
        // exchange gives back the old value, so of several threads that arrive together one alone
        // runs act; the others go on without waiting for it. act must be set by then, as an empty
        // std::function throws.
        if (!bCalled.exchange(true)) {
            act();
        }
    }

    std::function<void()> act;
    std::atomic<bool> bCalled{false};
};

/// A renderer that hands its first picture to a FirstCall.
class FirstPictureRenderer final : public IKroExternalRenderer {
public:
    // Only a reference is kept, so the FirstCall must outlive the renderer; one shared by several
    // callers still acts once in all.
    explicit FirstPictureRenderer(FirstCall& first) : m_first(first) {}

    KroRenderKind GetRenderKind() override { return KroRenderKind_Default; }

    KroResult RenderMediaData(IKroMediaPackage*) override {
        m_first();
        return KRO_S_OK;
    }

    KroResult RenderMediaData(uint32_t, KroMediaFormatType, const void*, const uint8_t*, uint32_t) override {
        return KRO_S_OK;
    }

private:
    FirstCall& m_first;
};

/// A transport that hands its first RTP packet to a FirstCall, and drops every packet.
class FirstPacketTransport final : public IKroMediaTransport {
public:
    explicit FirstPacketTransport(FirstCall& first) : m_first(first) {}

    KroResult SendRTPPacket(uint32_t, const uint8_t*, uint32_t) override {
        m_first();
        return KRO_S_OK;
    }

    KroResult SendRTCPPacket(const uint8_t*, uint32_t) override { return KRO_S_OK; }

private:
    FirstCall& m_first;
};

/// A video session on a frozen clock, with one small camera.
class SendingTest : public EngineTest {
protected:
    SendingTest() { daxControl::SetCameras({SmallCamera(0)}); }

    ~SendingTest() override {
        daxControl::Reset();
        configControl::Reset();
    }

    static daxControl::Camera SmallCamera(uint32_t uNumber) {
        daxControl::Camera camera = daxControl::MakeCamera(uNumber);
        camera.capabilities = {{KroI420, 32, 18, 5, 25}, {KroI420, 64, 36, 15, 60}};
        return camera;
    }

    RefPtr<IKroLocalVideoTrack> NewCameraTrack() {
        RefPtr<IKroLocalVideoTrack> pTrack;
        EXPECT_OK(m_pEngine->CreateLocalVideoTrack(pTrack.Receive()));
        return pTrack;
    }

    RefPtr<IKroLocalVideoExternalTrack> NewExternalTrack(KroVideoSourceType eType = Kro_SourceType_Meeting_Camera) {
        RefPtr<IKroLocalVideoExternalTrack> pTrack;
        EXPECT_OK(m_pEngine->CreateLocalVideoExternalTrack(pTrack.Receive(), eType));
        return pTrack;
    }

    /// A blur, for the two portrait types.
    static RefPtr<IKroVideoEffect> NewEffect(KroVideoEffect eType, bool bOutputMask = false) {
        RefPtr<IKroVideoEffect> pEffect;
        EXPECT_OK(KroCreateVideoEffect(eType, pEffect.Receive()));
        // Only this type is given parameters; for the others bOutputMask has no effect. The size
        // is passed by address, so it needs a variable.
        if (eType == KroVideoEffect_Portrait) {
            PortraitParams params{};
            params.bOutputMask = bOutputMask;
            uint32_t uSize = sizeof(params);
            EXPECT_OK(pEffect->SetEffectParam(eType, &params, &uSize));
        }
        return pEffect;
    }

    /// Those of the newest track.
    static daxControl::StageState Channel() { return daxControl::SourceChannels().back(); }
    // back() needs at least one entry, so a stage must exist when this is called; the same holds
    // for Channel() and its list.
    static daxControl::StageState Stage() { return daxControl::ProcessingStages().back(); }

    /// "codec width height rate bits" of each layer.
    static std::vector<std::string> Layers() {
        // A named copy, as Channel() returns a temporary and the span below refers to the layers
        // inside it.
        const tolan::EncoderConfig config = Channel().encoder;
        std::vector<std::string> layers;
        for (const auto& layer : std::span(config.layers, config.uLayerCount)) {
            // An empty name leaves a leading space, which substr(1) drops: codec 1, 64x36, rate 15
            // and 100000 bits become "1 64 36 15 100000".
            layers.push_back(
                Words("", layer.eCodec, layer.uWidth, layer.uHeight, layer.fFrameRate, layer.uMaxBitRate).substr(1));
        }
        return layers;
    }

    static void SetConfig(const char* pKey, uint64_t uValue) {
        kroStore::KroConfigHelper(kCallId).SetKroConfig(KroSessionType_Video, pKey, kroStore::KroConfigData(uValue));
        yqControl::Settle();
    }

    /// The payloads sent since the last call, end to end.
    std::vector<uint8_t> TakeSent() {
        std::vector<uint8_t> bytes;
        // TakeRtp empties the record that TakeKeyFrame also reads, so packets taken by either
        // helper are gone for the other.
        for (const Packet& packet : m_endpoint.transport.TakeRtp()) {
            std::ranges::copy(packet.Payload(), std::back_inserter(bytes));
        }
        return bytes;
    }

    /// Whether a key frame was sent since the last call.
    bool TakeKeyFrame() {
        constexpr uint8_t kNalTypeMask = 0x1F;
        constexpr uint8_t kIdrSlice = 5;
        return std::ranges::any_of(m_endpoint.transport.TakeRtp(), [&](const Packet& packet) {
            // The low five bits of an H.264 payload's first byte are its unit type: 0x65 gives 5,
            // 0x41 gives 1. A key frame thus counts when its slice travels unfragmented, and an
            // empty payload makes at(0) throw.
            return (packet.Payload().at(0) & kNalTypeMask) == kIdrSlice;
        });
    }

    // Declaration order matters: the clock is frozen before the session is built and released
    // after it is gone, and the observer, declared ahead of m_endpoint, outlives it.
    yqControl::FrozenClock m_clock;
    CYqProbe m_probe;
    EncoderObserver m_observer;
    Endpoint m_endpoint{*m_pEngine, KroSessionType_Video};
};

/// An off-screen window.
class Window {
public:
    Window(uint32_t uWidth, uint32_t uHeight) : pHandle(daxControl::CreateSurface(uWidth, uHeight)) {}
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window() { daxControl::DestroySurface(pHandle); }

    daxControl::SurfaceSnapshot Snapshot() const { return daxControl::SnapshotSurface(pHandle); }

    void* const pHandle;
};

template <typename T>
KroResult Send(const RefPtr<IKroMediaTrack>& pTrack, KroTrackEvent eEvent, T value) {
    // The size sent is that of T as deduced, so pass the exact type the event expects: true sends
    // 1 byte, a plain 1 sends 4.
    return pTrack->SendEvent(eEvent, &value, sizeof(value));
}

inline KroTrackState StateOf(const RefPtr<IKroMediaTrack>& pTrack) {
    KroTrackState eState{};
    EXPECT_OK(pTrack->GetTrackState(&eState));
    return eState;
}

/// Whether those bytes follow each other somewhere in the stream.
inline bool Holds(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& bytes) {
    // An empty pattern matches at the start, so it is held by any stream but an empty one.
    return std::search(stream.begin(), stream.end(), bytes.begin(), bytes.end()) != stream.end();
}

}  // namespace kro::test
