#pragma once

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <vector>

#include "Host.h"
#include "kro/KroExternalMedia.h"
#include "kro/KroMediaPackage.h"
#include "kro/KroMediaSession.h"
#include "kro/KroRemoteVideoTrack.h"

/// Takes a track's frames before they are decoded: counts them, and writes them to `file` if it is open. Read its
/// fields when the track has stopped.
class FrameWriter final : public IKroExternalRenderer {
public:
    KroRenderKind GetRenderKind() override { return KroRenderKind_EncodedVideo; }

    using IKroExternalRenderer::RenderMediaData;
    KroResult RenderMediaData(uint32_t, KroMediaFormatType, const void*, const uint8_t* pData,
                              uint32_t uLength) override {
        ++uFrames;
        if (!file.is_open()) {
            return KRO_S_OK;
        }
        return file.write(reinterpret_cast<const char*>(pData), uLength).flush() ? KRO_S_OK : KRO_E_FAIL;
    }

    std::ofstream file;
    uint32_t uFrames = 0;
};

/// Watches a remote video or screen track while it lives: counts the pictures of each size, and asks the peer for a key
/// frame after a loss. The track calls it on a thread of the video engine; m_mutex guards m_sizes.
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

    /// The pictures of one size.
    struct Size {
        int32_t iWidth = 0;
        int32_t iHeight = 0;
        uint32_t uPictures = 0;

        /// As "640x360".
        std::string Text() const { return std::to_string(iWidth) + "x" + std::to_string(iHeight); }
    };

    uint32_t Pictures() const { return m_uPictures; }
    /// In the order of their first pictures.
    std::vector<Size> Sizes() const {
        const std::lock_guard lock(m_mutex);
        return m_sizes;
    }
    /// As "30 pictures of 640x360, 15 of 320x180"; with `file`, which names the file of each size by its index, as
    /// "30 pictures of 640x360 to a.yuv, 15 of 320x180 to a_320x180.yuv".
    std::string Summary(const std::function<std::string(size_t)>& file = nullptr) const {
        const std::vector<Size> sizes = Sizes();
        std::string text;
        for (size_t i = 0; i < sizes.size(); ++i) {
            text += (i == 0 ? "" : ", ") + std::to_string(sizes[i].uPictures) + (i == 0 ? " pictures of " : " of ") +
                    sizes[i].Text() + (file ? " to " + file(i) : "");
        }
        return text;
    }

private:
    using IKroExternalRenderer::RenderMediaData;
    KroResult RenderMediaData(IKroMediaPackage* pPackage) override {
        uint8_t* pFormat = nullptr;
        if (KroSucceeded(pPackage->GetFormatPointer(&pFormat))) {
            const KroVideoRawFormatEx& picture = reinterpret_cast<const KroVideoSampleFormat*>(pFormat)->picture;
            const std::lock_guard lock(m_mutex);
            auto size = std::find_if(m_sizes.begin(), m_sizes.end(), [&](const Size& known) {
                return known.iWidth == picture.iWidth && known.iHeight == picture.iHeight;
            });
            if (size == m_sizes.end()) {
                size = m_sizes.insert(m_sizes.end(), Size{picture.iWidth, picture.iHeight});
            }
            ++size->uPictures;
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
    mutable std::mutex m_mutex;
    std::vector<Size> m_sizes;
};
