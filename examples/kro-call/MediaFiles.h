#pragma once

#include <atomic>

#include "Host.h"
#include "kro/KroMediaFile.h"

/// Plays a file once into a track, with the library's media-file capturer.
class FilePlayer final : private IKroMediaFileCapturerObserver {
public:
    FilePlayer(const Engine& engine, const std::string& file) : m_action("play " + file) {
        Check(engine->CreateMediaFileCapturer(Out(m_pCapturer)), "create a file capturer");
        Check(m_pCapturer->SetCaptureFile(file.c_str(), static_cast<int32_t>(file.size())), m_action);
        Configure(KroMediaFileConfig_GoLoop, uint8_t{0});
        Configure(KroMediaFileConfig_TimestampMode, true);
    }

    template <typename Value>
    void Configure(KroMediaFileConfig eConfig, Value value) {
        Check(m_pCapturer->SetConfig(eConfig, &value, sizeof(value)), m_action);
    }

    /// Returns at the end of the file or on Ctrl-C.
    template <typename Track>
    void PlayInto(Track& track, KroMediaType eType) {
        m_eType = eType;
        Ref<IKroExternalInputter> pInputter;
        Check(track.GetExternalInputter(Out(pInputter)), "reach the track's input");
        Check(m_pCapturer->SetExternalInputter(eType, pInputter.get()), m_action);
        Check(m_pCapturer->AddObserver(this), m_action);
        const Finally stop([this] {
            m_pCapturer->RemoveObserver(this);
            m_pCapturer->Stop();
        });
        Check(m_pCapturer->Start(), m_action);
        WaitUntil(Clock::time_point::max(), [this] { return m_bEnded.load(); });
    }

private:
    void OnEndOfStream(IKroMediaFileCapturer* pCapturer) override {
        if (m_eType == KroMediaType_MainAudio) {
            pCapturer->CaptureOneFrameData();  // A packet takes two chunks: one more pushes out a half-filled one.
        }
        pCapturer->Stop();  // Or it would repeat its last frame.
        m_bEnded = true;
    }

    const std::string m_action;
    KroMediaType m_eType = KroMediaType_Unknown;
    std::atomic<bool> m_bEnded{false};
    Ref<IKroMediaFileCapturer> m_pCapturer;
};

/// A renderer that writes to the file, which is finished when the renderer is released.
inline Ref<IKroMediaFileRenderer> CreateFileRenderer(const Engine& engine, const std::string& file) {
    Ref<IKroMediaFileRenderer> pRenderer;
    Check(engine->CreateMediaFileRenderer(Out(pRenderer)), "create a file renderer");
    Check(pRenderer->SetTargetFile(file.c_str(), static_cast<int32_t>(file.size())), "write " + file);
    return pRenderer;
}
