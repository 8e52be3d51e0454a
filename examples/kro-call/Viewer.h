#pragma once

#include <atomic>

#include "Host.h"
#include "kro/KroExternalMedia.h"
#include "kro/KroMediaPackage.h"
#include "kro/KroMediaSession.h"
#include "kro/KroRemoteVideoTrack.h"

/// Watches a remote video or screen track while it lives: counts the pictures, and asks the peer for a key frame after
/// a loss. The track calls it on a thread of the video engine.
class Viewer final : private IKroExternalRenderer, private IKroRemoteVideoTrackObserver {
public:
    Viewer(IKroRemoteVideoTrack& track, IKroMediaSession& session) : m_track(track), m_session(session) {
        Check(m_track.AddExternalRenderer(this, nullptr), "watch the track");
        m_track.AddObserver(this);
    }

    ~Viewer() override {
        m_track.RemoveObserver(this);
        m_track.RemoveExternalRenderer(this);
    }

    uint32_t Pictures() const { return m_uPictures; }
    /// The size of the first picture, as "640x360".
    std::string Size() const { return std::to_string(m_iWidth) + "x" + std::to_string(m_iHeight); }
    std::string Summary() const { return std::to_string(Pictures()) + " pictures of " + Size(); }

private:
    using IKroExternalRenderer::RenderMediaData;
    KroResult RenderMediaData(IKroMediaPackage* pPackage) override {
        uint8_t* pFormat = nullptr;
        if (m_uPictures == 0 && KroSucceeded(pPackage->GetFormatPointer(&pFormat))) {
            const KroVideoRawFormatEx& picture = reinterpret_cast<const KroVideoSampleFormat*>(pFormat)->picture;
            m_iWidth = picture.iWidth;
            m_iHeight = picture.iHeight;
        }
        ++m_uPictures;
        return KRO_S_OK;
    }

    KroResult OnKeyFrameLost(uint32_t uLabel, uint32_t uSSRC, uint32_t uTimestamp, bool bFir, bool* pMsync) override {
        return m_session.IndicatePictureLoss(uLabel, uSSRC, uTimestamp, bFir, pMsync);
    }
    KroResult OnKeyFrameLostTimeout(uint32_t uLabel) override { return m_session.IndicatePictureLossTimeout(uLabel); }

    KroResult OnRenderBlocked(uint32_t, bool, uint32_t) override { return KRO_S_OK; }
    KroResult OnDecodeSizeChanged(uint32_t, uint32_t, uint32_t) override { return KRO_S_OK; }
    KroResult OnRenderSizeChanged(uint32_t, uint32_t, uint32_t) override { return KRO_S_OK; }
    KroResult OnVideoListenChannelError(uint32_t, KroResult, uint32_t) override { return KRO_S_OK; }
    KroResult OnRenderIndication(uint32_t) override { return KRO_S_OK; }
    KroResult OnDetectFlickering(bool) override { return KRO_S_OK; }
    KroResult OnVideoOverlapShareFramePos(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                          uint64_t) override {
        return KRO_S_OK;
    }

    IKroRemoteVideoTrack& m_track;
    IKroMediaSession& m_session;
    std::atomic<uint32_t> m_uPictures{0};
    std::atomic<int32_t> m_iWidth{0};
    std::atomic<int32_t> m_iHeight{0};
};
