#pragma once

#include <atomic>

#include "core/KroMediaEventNotifier.h"
#include "kro/KroMediaFile.h"
#include "media_file/KroMediaFileFormats.h"
#include "media_file/KroMediaFilePacer.h"
#include "media_file/KroMediaFileSource.h"

namespace kro {

/// Plays a file into an inputter: each tick delivers from memory and then reads the frame for the next one.
///
/// Any thread may call it; ticks and observers run on "f-capture". The status changes atomically, and Starting and
/// Stopping belong to the call that set them, so Start and Stop wait for "f-capture" without a lock. m_dataMutex guards
/// the members below it and is held during a delivery, but never while waiting for "f-capture" or for the observers.
class CKroMediaFileCapturer final
    : public CKroObject<Offers<IKroMediaEventNotifier>,
                        CKroMediaEventNotifier<IKroMediaFileCapturer, IKroMediaFileCapturerObserver>,
                        CYqTimerWrapperIDSink> {
public:
    ~CKroMediaFileCapturer() override;

    KroResult Init();

    KroResult SetExternalInputter(KroMediaType eMediaType, IKroExternalInputter* pInputter) override;
    KroResult Start() override;
    KroResult Stop() override;
    KroResult Pause() override;
    KroResult Resume() override;
    KroResult GetCapturerStatus(eKroExternalCapturerStatus* pStatus) override;
    KroResult SetCaptureFile(const char* pFilePath, int32_t iLength) override;
    KroResult CaptureOneFrameData() override;
    void EnableTimer(bool bEnable) override { m_pacer.Enable(bEnable); }
    KroResult SetConfig(KroMediaFileConfig eConfig, void* pValue, uint32_t uSize) override;

private:
    using Status = eKroExternalCapturerStatus;

    void Uninit();
    void OnTimer() override;

    /// Moves the status from eFrom to eTo, and answers the one that it found.
    Status ChangeStatus(Status eFrom, Status eTo);
    KroResult RefuseInStatus(KroTraceLevel eLevel, const char* pMethod, Status eStatus) const;
    /// The rest of Start for a caller that has set Starting in place of Stopped, or else has found eFound.
    KroResult StartFrom(Status eFound);
    KroResult OpenAndPace();
    /// Stops a running capturer and leaves it in eNext; answers the status that it found.
    Status StopInto(Status eNext);
    void Restart();

    KroResult DeliverFrame();
    uint32_t NextTimestamp(uint32_t uNow);
    /// True when this read is the first to meet the end of the stream.
    bool ReadAhead();
    /// Audio that the file no longer fills: the chunk is silent from uBytes on, and ends the stream when that is all.
    bool EndsInSilence(uint32_t uBytes);
    void AnnounceEndOfStream();

    KroResult SetVideoRawFormat(KroVideoRawFormat format);
    KroResult SetAudioRawFormat(const KroAudioRawFormat& format);
    KroResult SetAudioWavFormat(const void* pValue, uint32_t uSize);
    KroResult SetAudioFormat(const char* pConfig, KroMediaFormatType eFormatType, const KroAudioRawFormat& format);
    void SetGoLoop(uint8_t uValue);
    void SetTimestampMode(uint8_t uValue);
    KroResult SetFPS(uint32_t uFps);

    const MediaFileSetter m_setter{"CKroMediaFileCapturer", {this}};
    std::atomic<Status> m_eStatus{KroExternalCapturerStatus_Uninitialized};
    CKroMediaFilePacer m_pacer{*this, {this}};

    CYqMutexThreadRecursive m_dataMutex;
    RefPtr<IKroExternalInputter> m_pExternalInputter;
    CKroMediaFileSource m_source{{this}};
    CKroFrameBuffer m_readingBuffer;
    KroMediaFormatType m_eFormatType = KroMediaFormatType_AudioRaw;  ///< Chooses one of the two records.
    KroVideoRawFormat m_videoFormat{};
    KroAudioRawFormat m_audioFormat;
    uint32_t m_uBufferBytes_OneFrame = 0;
    uint32_t m_uMilliSeconds_OneFrame = kAudioChunkMs;
    uint32_t m_uFrameIndex = 0;  ///< Never reset, so that timestamps keep growing across rewinds and restarts.
    uint32_t m_uLastCaptureTimestamp = 0;
    bool m_bTimestampMode = false;
    bool m_bEndOfStreamNotified = false;
};

}  // namespace kro
