#include "media_file/KroMediaFileCapturer.h"

#include <algorithm>

#include "core/KroOutValue.h"
#include "platform/util/YqClock.h"

namespace kro {
namespace {

constexpr auto kStarting = KroExternalCapturerStatus_Starting;
constexpr auto kCapturing = KroExternalCapturerStatus_Capturing;
constexpr auto kPaused = KroExternalCapturerStatus_Paused;
constexpr auto kStopping = KroExternalCapturerStatus_Stopping;
constexpr auto kStopped = KroExternalCapturerStatus_Stopped;

}  // namespace

CKroMediaFileCapturer::~CKroMediaFileCapturer() {
    KRO_DETAIL_THIS("CKroMediaFileCapturer destructor");
    RemoveObserverGroup<IKroMediaFileCapturerObserver>();  // First, so that no observer is handed a dying capturer.
    Stop();
    Uninit();
}

KroResult CKroMediaFileCapturer::Init() {
    if (!m_pacer.Init()) {
        return KRO_E_FAIL;
    }
    if (!m_source.Init()) {
        KRO_ERROR_THIS("CKroMediaFileCapturer::Init, failed to create a wavFileIO");
        return KRO_E_FAIL;
    }
    m_eStatus = kStopped;
    return KRO_S_OK;
}

void CKroMediaFileCapturer::Uninit() {
    KRO_DETAIL_THIS("CKroMediaFileCapturer::Uninit start");
    m_pacer.Uninit();
    m_pExternalInputter.Reset();
    KRO_INFO_THIS("CKroMediaFileCapturer::Uninit end");
}

KroResult CKroMediaFileCapturer::SetExternalInputter(KroMediaType, IKroExternalInputter* pInputter) {
    RefPtr<IKroExternalInputter> pOther(pInputter);  // Releases the previous one outside the lock.
    const std::lock_guard lock(m_dataMutex);
    std::swap(m_pExternalInputter, pOther);
    return KRO_S_OK;
}

KroResult CKroMediaFileCapturer::GetCapturerStatus(eKroExternalCapturerStatus* pStatus) {
    return WriteOut(pStatus, m_eStatus);
}

CKroMediaFileCapturer::Status CKroMediaFileCapturer::ChangeStatus(Status eFrom, Status eTo) {
    m_eStatus.compare_exchange_strong(eFrom, eTo);
    return eFrom;
}

KroResult CKroMediaFileCapturer::RefuseInStatus(KroTraceLevel eLevel, const char* pMethod, Status eStatus) const {
    KRO_TRACE(eLevel, "CKroMediaFileCapturer::" << pMethod << ", invalid status, " << eStatus << ThisTag{this});
    return KRO_E_FAIL;
}

KroResult CKroMediaFileCapturer::Start() {
    return StartFrom(ChangeStatus(kStopped, kStarting));
}

KroResult CKroMediaFileCapturer::StartFrom(Status eFound) {
    KRO_INFO_THIS("CKroMediaFileCapturer::Start begin");
    if (eFound != kStopped) {
        return RefuseInStatus(KroTraceLevel_Error, "Start", eFound);
    }
    if (const KroResult result = OpenAndPace(); KroFailed(result)) {
        m_eStatus = kStopped;
        return result;
    }
    KRO_INFO_THIS("CKroMediaFileCapturer::Start OK");
    m_eStatus = kCapturing;
    return KRO_S_OK;
}

KroResult CKroMediaFileCapturer::OpenAndPace() {
    std::unique_lock lock(m_dataMutex);
    if (const KroResult result = m_source.Begin(m_readingBuffer, m_uBufferBytes_OneFrame); KroFailed(result)) {
        KRO_ERROR_THIS("CKroMediaFileCapturer::Start, res return " << result);
        return result;
    }
    const bool bVideo = IsRawPicture(m_eFormatType);
    const uint32_t uPeriodMs = m_uMilliSeconds_OneFrame;
    lock.unlock();
    return m_pacer.Start(bVideo, uPeriodMs);
}

KroResult CKroMediaFileCapturer::Stop() {
    const Status eFound = StopInto(kStopped);
    return eFound == kCapturing || eFound == kStopped ? KRO_S_OK : KRO_E_FAIL;
}

CKroMediaFileCapturer::Status CKroMediaFileCapturer::StopInto(Status eNext) {
    KRO_INFO_THIS("CKroMediaFileCapturer::Stop begin");
    const Status eFound = ChangeStatus(kCapturing, kStopping);
    if (eFound == kStopped) {
        KRO_INFO_THIS("CKroMediaFileCapturer::Stop, already stopped, " << eFound);
    } else if (eFound != kCapturing) {
        RefuseInStatus(KroTraceLevel_Error, "Stop", eFound);
    } else {
        m_pacer.Stop();
        const std::lock_guard lock(m_dataMutex);
        m_source.closeFile();
        m_bEndOfStreamNotified = false;
        KRO_INFO_THIS("CKroMediaFileCapturer::Stop OK");
        m_eStatus = eNext;
    }
    return eFound;
}

void CKroMediaFileCapturer::Restart() {
    if (m_eStatus == kStopped) {
        return;
    }
    // It never passes through Stopped, where another thread's Stop would succeed and then be undone.
    if (const Status eFound = StopInto(kStarting); eFound != kStopped) {
        StartFrom(eFound == kCapturing ? kStopped : eFound);
    }
}

KroResult CKroMediaFileCapturer::Pause() {
    if (const Status eFound = ChangeStatus(kCapturing, kPaused); eFound != kCapturing) {
        return RefuseInStatus(KroTraceLevel_Warning, "Pause", eFound);
    }
    KRO_INFO_THIS("CKroMediaFileCapturer::Pause OK");
    return KRO_S_OK;
}

KroResult CKroMediaFileCapturer::Resume() {
    if (const Status eFound = ChangeStatus(kPaused, kCapturing); eFound != kPaused) {
        return RefuseInStatus(KroTraceLevel_Error, "Resume", eFound);
    }
    KRO_INFO_THIS("CKroMediaFileCapturer::Resume OK");
    return KRO_S_OK;
}

void CKroMediaFileCapturer::OnTimer() {
    // A tick that meets the destructor delivers nothing.
    if (const RefPtr<CKroMediaFileCapturer> pSelf = TryRef(this); pSelf && m_eStatus == kCapturing) {
        CaptureOneFrameData();
    }
}

KroResult CKroMediaFileCapturer::CaptureOneFrameData() {
    const RefPtr<CKroMediaFileCapturer> pSelf(this);  // The inputter may release the capturer, which then ends here.
    std::unique_lock lock(m_dataMutex);
    if (!m_pExternalInputter || !m_readingBuffer.Data()) {
        return KRO_E_INVALIDPOINTER;
    }
    const KroResult result = DeliverFrame();
    const bool bEnded = ReadAhead();
    lock.unlock();
    if (bEnded) {
        AnnounceEndOfStream();
    }
    return result;
}

KroResult CKroMediaFileCapturer::DeliverFrame() {
    static CallCounter s_calls;
    const bool bTrace = s_calls.Every(kCaptureTracePeriod);
    const auto uNow = YqNowMs32();
    const uint32_t uLast = std::exchange(m_uLastCaptureTimestamp, uNow);
    if (bTrace) {
        KRO_DETAIL_THIS("CKroMediaFileCapturer::CaptureOneFrameData, m_nReadingBufferLen="
                        << m_readingBuffer.Capacity() << ", diff=" << (uLast != 0 ? uNow - uLast : 0)
                        << ", lastcapture timestamp=" << uLast << ", current timestamp=" << uNow
                        << KRO_PAIR(m_uBufferBytes_OneFrame));
    }

    const uint32_t uTimestamp = NextTimestamp(uNow);
    m_videoFormat.uTimestamp = uTimestamp;
    const void* pFormat = IsRawPicture(m_eFormatType) ? static_cast<const void*>(&m_videoFormat) : &m_audioFormat;
    const RefPtr<IKroExternalInputter> pInputter = m_pExternalInputter;  // It may replace itself during the call.
    const KroResult result =
        pInputter->InputMediaData(uTimestamp, m_eFormatType, pFormat, m_readingBuffer.Data(), m_uBufferBytes_OneFrame);
    if (bTrace) {
        KRO_DETAIL_THIS("CKroMediaFileCapturer::CaptureOneFrameData, InputMediaData, len="
                        << m_uBufferBytes_OneFrame << " timestamp=" << uTimestamp);
    }
    return result;
}

uint32_t CKroMediaFileCapturer::NextTimestamp(uint32_t uNow) {
    if (!m_bTimestampMode) {
        return uNow;
    }
    const uint32_t uIndex = m_uFrameIndex++;
    if (IsRawPicture(m_eFormatType) && m_videoFormat.fFrameRate > 0) {
        return WholeMilliseconds(static_cast<float>(uIndex * 1000) / m_videoFormat.fFrameRate);
    }
    return uIndex * m_uMilliSeconds_OneFrame;
}

bool CKroMediaFileCapturer::ReadAhead() {
    using Outcome = CKroMediaFileSource::Outcome;
    const auto [eOutcome, uBytes] = m_source.ReadFrame(m_readingBuffer, m_uBufferBytes_OneFrame);
    if (eOutcome == Outcome::Error) {
        KRO_ERROR_THIS("CKroMediaFileCapturer::CaptureOneFrameData, FILE READ ERROR");
    }
    if (eOutcome == Outcome::Complete) {
        return false;
    }
    // A picture cut short ends the stream as it is; audio ends once the file's last sample has been handed over.
    const bool bEnded = IsRawPicture(m_eFormatType) ? eOutcome == Outcome::EndOfStream
                                                    : EndsInSilence(uBytes) && eOutcome == Outcome::EndOfStream;
    return bEnded && !std::exchange(m_bEndOfStreamNotified, true);
}

bool CKroMediaFileCapturer::EndsInSilence(uint32_t uBytes) {
    const uint32_t uFrameBytes = std::max(AudioFrameBytes(m_audioFormat), 1U);
    const uint32_t uWhole = std::min(uBytes - uBytes % uFrameBytes, m_uBufferBytes_OneFrame);
    std::fill(m_readingBuffer.Data() + uWhole, m_readingBuffer.Data() + m_uBufferBytes_OneFrame,
              SilentByte(m_audioFormat));
    return uWhole == 0;
}

void CKroMediaFileCapturer::AnnounceEndOfStream() {
    using Observer = IKroMediaFileCapturerObserver;
    KRO_WARNING_THIS("CKroMediaFileCapturer::CaptureOneFrameData, EOS");
    NotifyObservers<Observer>([this](Observer& observer) {
        KRO_WARNING_THIS("CKroMediaFileCapturer::CaptureOneFrameData, event observer YqDynamicCast success, observer = "
                         << &observer);
        PostInvokeEvent(m_pacer.Thread(), [this, pObserver = &observer] {
            // It may have been removed, and freed, since.
            NotifyObservers<Observer>([this, pObserver](Observer& member) {
                if (&member == pObserver) {
                    member.OnEndOfStream(this);
                }
            });
        });
    });
}

}  // namespace kro
