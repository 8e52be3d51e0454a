// A host's side of a video call: pictures to send, a renderer that keeps what arrives, and the key-frame loop.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "kro/KroExternalMedia.h"
#include "kro/KroMediaSession.h"
#include "kro/KroRemoteVideoTrack.h"
#include "kro/KroVideoEncoding.h"
#include "support/Recorder.h"

namespace kro::test {

/// Rows and planes follow each other without gaps.
struct VideoPicture {
    KroVideoRawType eType = KroI420;
    uint32_t uWidth = 0;
    uint32_t uHeight = 0;
    uint32_t uTimestamp = 0;
    std::vector<uint8_t> bytes;

    KroVideoRawFormat Format() const;
    KroResult PushInto(IKroExternalInputter& inputter) const;
    bool operator==(const VideoPicture&) const = default;
};

std::ostream& operator<<(std::ostream& out, const VideoPicture& picture);

/// I420 noise that depends on the time stamp, with a few dozen runs of zeros, which a bitstream must escape.
VideoPicture NoisePicture(uint32_t uWidth, uint32_t uHeight, uint32_t uTimestamp);

struct EncodedVideoFrame {
    KroVideoEncodedFrameInfo info;
    std::vector<uint8_t> stream;
};

/// Keeps the pictures, or the encoded frames, that a video track gives it.
class VideoRecorder final : public IKroExternalRenderer {
public:
    explicit VideoRecorder(KroRenderKind eKind = KroRenderKind_Default, KroVideoRawType ePreferred = KroVideoUnknown)
        : m_eKind(eKind), m_ePreferred(ePreferred) {}

    KroRenderKind GetRenderKind() override { return m_eKind; }
    KroVideoRawType GetPreferredVideoType() override { return m_ePreferred; }
    KroResult RenderMediaData(IKroMediaPackage* pPackage) override;
    KroResult RenderMediaData(uint32_t, KroMediaFormatType eFormatType, const void* pFormat, const uint8_t* pData,
                              uint32_t uLength) override;

    Recorder<VideoPicture> pictures;
    Recorder<EncodedVideoFrame> frames;
    /// Runs inside the renderer, after a picture has been kept. Set it before pictures flow.
    std::function<void()> onPicture;

private:
    const KroRenderKind m_eKind;
    const KroVideoRawType m_ePreferred;
};

/// Writes down what a remote video track reports, as "DecodeSize 1 64 36".
class RemoteVideoObserver final : public IKroRemoteVideoTrackObserver, public IKroOcrOutputTrackObserver {
public:
    /// With a session, it asks the peer for each key frame that is missed. Without, it sets the flag of such a report.
    explicit RemoteVideoObserver(IKroMediaSession* pSession = nullptr) : m_pSession(pSession) {}

    KroResult OnKeyFrameLost(uint32_t uLabel, uint32_t uSsrc, uint32_t uTimestamp, bool bFir, bool* pMsync) override;
    KroResult OnRenderBlocked(uint32_t uLabel, bool bBlocked, uint32_t uCsi) override {
        return Note("Blocked", {uLabel, bBlocked, uCsi});
    }
    KroResult OnDecodeSizeChanged(uint32_t uLabel, uint32_t uWidth, uint32_t uHeight) override {
        return Note("DecodeSize", {uLabel, uWidth, uHeight});
    }
    KroResult OnRenderSizeChanged(uint32_t uLabel, uint32_t uWidth, uint32_t uHeight) override {
        return Note("RenderSize", {uLabel, uWidth, uHeight});
    }
    KroResult OnVideoListenChannelError(uint32_t uLabel, KroResult error, uint32_t uReason) override {
        return Note(error == KRO_E_VIDEO_DECODE_FAILED ? "DecodeFailed" : "Error", {uLabel, uReason});
    }
    KroResult OnRenderIndication(uint32_t uLabel) override { return Note("FirstPicture", {uLabel}); }
    KroResult OnKeyFrameLostTimeout(uint32_t uLabel) override { return Note("KeyFrameTimeout", {uLabel}); }
    KroResult OnVideoOverlapShareFramePos(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                                          uint32_t g, uint64_t h) override {
        return Note("Overlap", {a, b, c, d, e, f, g, h});
    }
    KroResult OnDetectFlickering(bool bFlickering) override { return Note("Flicker", {bFlickering}); }
    KroResult OnOcrOutput(uint32_t uWidth, uint32_t uHeight, uint32_t uTextLength, const char* pText) override {
        return Note("Text '" + std::string(pText, uTextLength) + "'", {uWidth, uHeight});
    }

    Recorder<std::string> events;
    std::function<void(const std::string&)> onEvent;  ///< Set it while nothing reports.

private:
    KroResult Note(std::string line, std::initializer_list<uint64_t> values);

    IKroMediaSession* const m_pSession;
};

/// Hands the peer's requests for a key frame to a sending track, while it lives.
class KeyFrameRelay final : private IKroMediaMessageTransmitterObserver {
public:
    KeyFrameRelay(IKroMediaSession& session, IKroMediaTrack& track) : m_session(session), m_track(track) {
        m_session.AddObserver(this);
    }
    KeyFrameRelay(const KeyFrameRelay&) = delete;
    KeyFrameRelay& operator=(const KeyFrameRelay&) = delete;
    ~KeyFrameRelay() override { m_session.RemoveObserver(this); }

private:
    KroResult OnPictureLossIndication(IKroMediaSession*, uint32_t, uint32_t, KroKeyFrameRequest* pRequest) override {
        return m_track.SendEvent(KroTrackEvent_ForceKeyFrame, pRequest, sizeof(*pRequest));
    }
    KroResult OnActiveSpeakerIndication(const KroActiveSpeakerIndication*) override { return KRO_S_OK; }
    KroResult OnReceiverBandwidthUpdate(uint32_t) override { return KRO_S_OK; }
    KroResult OnOrvaDredRecommended(bool) override { return KRO_S_OK; }

    IKroMediaSession& m_session;
    IKroMediaTrack& m_track;
};

}  // namespace kro::test
