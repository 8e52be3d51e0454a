#pragma once

#include "kro/KroMediaFile.h"
#include "media_file/KroMediaFileWriter.h"
#include "platform/util/KroObject.h"
#include "platform/util/YqMutex.h"
#include "platform/util/YqTimer.h"

namespace kro {

/// Writes pushed media, and audio that it pulls from an answerer, to files.
///
/// Any thread may call it; pulls run on "f-render", as do the changes of the answerer. m_mutex guards the members
/// below it and is held while the answerer and the sink are called, but never while waiting for "f-render".
class CKroMediaFileRenderer final : public CKroObject<Offers<>, IKroMediaFileRenderer, CYqTimerWrapperIDSink> {
public:
    ~CKroMediaFileRenderer() override { Uninit(); }

    KroResult Init();

    KroResult SetTargetFile(const char* pFilePath, int32_t iLength) override;
    KroResult SetConfig(KroMediaFileConfig eConfig, void* pValue, uint32_t uSize) override;
    KroResult SetRenderSink(IKroMediaFileRenderSink* pSink) override;

    KroResult RenderMediaData(uint32_t uTimestamp, KroMediaFormatType eFormatType, const void* pFormat,
                              const uint8_t* pData, uint32_t uLength) override;
    KroResult RenderMediaData(IKroMediaPackage* pPackage) override;
    KroResult IsPullSupported(bool* pSupported) override { return IsPushSupported(pSupported); }
    KroResult RegisterRequestAnswerer(IKroExternalRenderAnswerer* pAnswerer) override;
    KroResult UnregisterRequestAnswerer() override;

private:
    static constexpr uint32_t kPullIntervalWithoutFormatMs = 30;

    void Uninit();
    void OnTimer() override;

    KroResult SetAudioRawFormat(const KroAudioRawFormat& format);
    void SetDumpWithFormat(uint8_t uValue);
    void SetSaveToFile(uint8_t uValue);

    /// False when there is an answerer already.
    bool StartTimer(IKroExternalRenderAnswerer* pAnswerer);
    void StopTimer();
    /// Fills the buffer from the answerer, and answers how many of its bytes count.
    uint32_t Pull();
    KroAudioRawFormat* AudioFormat() { return m_audioFormat ? &*m_audioFormat : nullptr; }

    const MediaFileSetter m_setter{"CKroMediaFileRenderer", {this}};
    YqTaskThread m_pThread;
    CYqTimerWrapperID m_Timer;

    CYqMutexThreadRecursive m_mutex;
    CKroMediaFileWriter m_writer{{this}};
    IKroExternalRenderAnswerer* m_pAnswerer = nullptr;
    IKroMediaFileRenderSink* m_pRenderSink = nullptr;
    KroMediaFormatType m_eFormatType = KroMediaFormatType_VideoRaw;  ///< The answerer may change this and the record.
    std::optional<KroAudioRawFormat> m_audioFormat;
    CKroFrameBuffer m_pullingBuffer;  ///< Every pull asks for all of it.
};

}  // namespace kro
