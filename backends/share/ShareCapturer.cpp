/*
 * Turns a selection on the virtual desktop into frames for the client's sink. A state change goes
 * through ChangeState, which arms a repeating timer and a one-shot timer on the module's capture
 * thread. Each tick enters OnTimer: BeginFrame decides under the lock whether a frame is due and
 * takes the scene, ReportScene tells the sink what moved, and DeliverFrame paints into a buffer
 * from the client's factory. The sink is called after m_mutex is released, so it may call back
 * into the capturer.
 */
#include "backends/share/ShareCapturer.h"

#include <algorithm>
#include <utility>

#include "backends/share/ShareModuleState.h"

namespace kro::share_module {
namespace {

/// The frame rate is measured over this many frames.
constexpr size_t kMeasuredFrames = 8;
// SetCaptureFps clamps to 1 through this value. The lower bound keeps the divisions by m_uFps in
// ScheduleFrames and BeginFrame away from zero.
constexpr uint32_t kHighestFps = 240;
constexpr int64_t kMicrosecondsPerSecond = 1'000'000;

/// A frame in a buffer of the client, which it gives back when it ends.
class BufferedFrame final : public IShareFrame {
public:
    BufferedFrame(ShareFrameBuffer& buffer, ShareSize size) : m_buffer(buffer), m_size(size) {}
    BufferedFrame(const BufferedFrame&) = delete;
    BufferedFrame& operator=(const BufferedFrame&) = delete;
    // DeliverFrame keeps the frame on its stack, so the buffer is given back as soon as
    // OnCaptureData returns. A sink must copy what it wants to keep.
    ~BufferedFrame() { m_buffer.Destroy(); }

    ShareFrameBuffer* GetFrameBuffer() override { return &m_buffer; }
    uint32_t GetTimestamp() override { return 0; }  // The client's clock stamps the frame.
    uint8_t* GetData() override { return m_buffer.GetBuffer(); }
    // Uses the stride of the buffer, not width times pixel size: a stride of 7680 and a height of
    // 1080 give 8,294,400 bytes.
    int32_t GetDataLength() override { return GetStride() * static_cast<int32_t>(m_size.height); }
    int32_t GetStride() override { return static_cast<int32_t>(m_buffer.GetStride()); }
    ShareFormat GetFormat() override { return ShareFormat_BGRA; }
    void GetSize(uint32_t* pWidth, uint32_t* pHeight) override {
        *pWidth = m_size.width;
        *pHeight = m_size.height;
    }

private:
    ShareFrameBuffer& m_buffer;
    const ShareSize m_size;
};

}  // namespace

ShareCapturer::ShareCapturer(eKroShareType eType) {
    m_selection.eType = eType;
}

ShareResult ShareCapturer::Start() {
    const ShareResult forced = Note("Start");
    // A forced answer skips the change. Otherwise only a stopped capturer starts: one that is
    // capturing answers kShareNothingToDo, and a paused one kShareFailed, as it needs Resume.
    return forced ? forced : ChangeState(ShareCaptureState_Stopped, ShareCaptureState_Capturing);
}

ShareResult ShareCapturer::Stop() {
    // The answer is dropped, so Stop takes effect even when the probe forces another result.
    Note("Stop");
    {
        std::lock_guard lock(m_mutex);
        if (std::exchange(m_eState, ShareCaptureState_Stopped) == ShareCaptureState_Stopped) {
            return kShareNothingToDo;
        }
    }
    // Cancelled with the lock released: cancelling can wait for a running tick, and that tick
    // itself takes m_mutex in BeginFrame, DeliverFrame and CountFrame. The state is already
    // Stopped, so a tick that starts meanwhile ends in BeginFrame.
    m_frameTimer.Cancel();
    m_requestTimer.Cancel();
    ReportState(ShareCaptureState_Stopped);
    return kShareOk;
}

ShareResult ShareCapturer::Pause() {
    const ShareResult forced = Note("Pause");
    return forced ? forced : ChangeState(ShareCaptureState_Capturing, ShareCaptureState_Paused);
}

ShareResult ShareCapturer::Resume() {
    const ShareResult forced = Note("Resume");
    return forced ? forced : ChangeState(ShareCaptureState_Paused, ShareCaptureState_Capturing);
}

ShareResult ShareCapturer::ChangeState(ShareCaptureState eFrom, ShareCaptureState eTo) {
    {
        std::lock_guard lock(m_mutex);
        if (m_eState != eFrom) {
            return m_eState == eTo ? kShareNothingToDo : kShareFailed;
        }
        m_eState = eTo;
    }
    // The sink may change the state again during this call. The two calls below therefore recheck
    // m_eState under a new lock and arm nothing unless it is Capturing. After Pause they do
    // nothing, and the next tick cancels the frame timer.
    ReportState(eTo);
    std::lock_guard lock(m_mutex);
    ScheduleFrames();
    RequestFrame();
    return kShareOk;
}

void ShareCapturer::ReportState(ShareCaptureState eState) {
    m_sink.Call([&](IShareCaptureEngineSink& sink) { sink.OnCaptureStatusChanged(eState); });
}

void ShareCapturer::SetSink(IShareCaptureEngineSink* pSink) {
    Note("SetSink", pSink != nullptr);
    m_sink.Set(pSink);
}

IShareCaptureEngineSink* ShareCapturer::Sink() {
    IShareCaptureEngineSink* pSink = nullptr;
    // The pointer stays null when the slot has no sink to call.
    m_sink.Call([&](IShareCaptureEngineSink& sink) { pSink = &sink; });
    return pSink;
}

void ShareCapturer::SetCaptureFps(uint32_t uFps) {
    Note("SetCaptureFps", uFps);
    // The journal above has the raw value, the member gets the clamped one: 0 becomes 1 and 1000
    // becomes 240.
    uFps = std::clamp(uFps, 1u, kHighestFps);
    std::lock_guard lock(m_mutex);
    // Rearms the timer only for a rate that differs. While stopped or paused the new rate is just
    // stored, and ChangeState picks it up on the next start.
    if (std::exchange(m_uFps, uFps) != uFps) {
        ScheduleFrames();
    }
}

void ShareCapturer::SetCaptureMaxFrameSize(uint32_t uWidth, uint32_t uHeight) {
    Note("SetCaptureMaxFrameSize", uWidth, uHeight);
    std::lock_guard lock(m_mutex);
    m_maxFrameSize = {uWidth, uHeight};
}

eKroShareType ShareCapturer::GetShareType() {
    std::lock_guard lock(m_mutex);
    return m_selection.eType;
}

ShareCaptureState ShareCapturer::GetCaptureStatus() {
    std::lock_guard lock(m_mutex);
    return m_eState;
}

ShareResult ShareCapturer::GetCaptureStatistics(KroScreenCaptureStatistics* pStatistics) {
    if (const ShareResult forced = Note("GetCaptureStatistics")) {
        return forced;
    }
    std::lock_guard lock(m_mutex);
    *pStatistics = m_statistics;
    // A load set through ShareControl overrides two figures in the caller's copy only;
    // m_statistics keeps the measured ones.
    if (const std::optional<CaptureLoad> load = Module::Get(&Module::Contents::load)) {
        pStatistics->fFrameRate = load->fFrameRate;
        pStatistics->bCaptureBusy = load->bBusy;
    }
    return kShareOk;
}

ShareResult ShareCapturer::SetOption(ShareCaptureOption eOption, const void* pValue, uint32_t uSize) {
    const ShareResult result = Note("SetOption", uint32_t{eOption}, LeadingValue(pValue, uSize), uSize);
    // Refresh is the one option with an effect, and only while capturing. The others end in the
    // journal.
    if (result == kShareOk && eOption == ShareCaptureOption_Refresh) {
        std::lock_guard lock(m_mutex);
        RequestFrame();
    }
    return result;
}

void ShareCapturer::ScheduleFrames() {
    if (m_eState == ShareCaptureState_Capturing) {
        // The interval is in microseconds: the default of 5 frames per second gives 200,000.
        m_frameTimer.ScheduleInThread(Module::Get(&Module::Contents::pCaptureThread).get(), this,
                                      CYqTimeValue(0, kMicrosecondsPerSecond / m_uFps));
    }
}

void ShareCapturer::RequestFrame() {
    if (m_eState == ShareCaptureState_Capturing) {
        // The flag lets the one-shot tick pass the spacing check in BeginFrame, which could
        // otherwise drop it for coming too soon after the last frame.
        m_bFrameRequested = true;
        m_requestTimer.ScheduleInThread(Module::Get(&Module::Contents::pCaptureThread).get(), this, CYqTimeValue(0, 0),
                                        1);
    }
}

void ShareCapturer::OnTimer() {
    const auto pSelf = shared_from_this();  // The sink may stop and destroy the capturer.
    const std::optional<ShareScene> scene = BeginFrame();
    // An empty scene gives neither reports nor a frame, though BeginFrame has already counted the
    // tick in m_iLastTick.
    if (scene && !scene->IsEmpty()) {
        ReportScene(*scene);
        DeliverFrame(*scene);
    }
}

std::optional<ShareScene> ShareCapturer::BeginFrame() {
    std::lock_guard lock(m_mutex);
    if (m_eState != ShareCaptureState_Capturing) {
        m_frameTimer.Cancel();  // Pause leaves this to us, because it must not wait.
        return std::nullopt;
    }
    // The timer makes up for late ticks; a screen that was missed cannot be captured afterwards.
    const int64_t iNow = tick_policy::now();
    // Drops a tick that comes less than half an interval after the last accepted one. At 5 frames
    // per second that is 100,000 microseconds: a tick after 30,000 is dropped, one after 100,000
    // passes. The exchange stands first so that a request is used up by the tick that serves it.
    if (!std::exchange(m_bFrameRequested, false) && iNow - m_iLastTick < kMicrosecondsPerSecond / m_uFps / 2) {
        return std::nullopt;
    }
    m_iLastTick = iNow;
    return Module::With([&](Module::Contents& contents) { return ShareScene(contents.desktop, m_selection); });
}

void ShareCapturer::ReportScene(const ShareScene& scene) {
    const ShareRect& region = scene.Region();
    if (region != m_reportedRegion) {
        m_reportedRegion = region;
        const ShareSize size = scene.RegionSize();
        m_sink.Call([&](IShareCaptureEngineSink& sink) {
            sink.OnCaptureDisplaySizeChanged(&size);
            sink.OnCapturePositionChanged(static_cast<uint32_t>(region.left), static_cast<uint32_t>(region.top),
                                          size.width, size.height);
        });
    }
    if (scene.Windows() != m_reportedWindows) {
        // Stored before the call because the sink gets a pointer into this vector, which must hold
        // the new list while the sink reads it.
        m_reportedWindows = scene.Windows();
        m_sink.Call([&](IShareCaptureEngineSink& sink) {
            sink.OnCapturedWindowChanged(m_reportedWindows.data(), static_cast<uint32_t>(m_reportedWindows.size()));
        });
    }
}

void ShareCapturer::DeliverFrame(const ShareScene& scene) {
    std::unique_lock lock(m_mutex);
    // Only the size limit needs the lock; it is released before the factory and the sink are
    // called.
    const ShareSize size = scene.FrameSize(m_maxFrameSize);
    lock.unlock();

    ShareFrameBufferFactory* pFactory = Module::Get(&Module::Contents::pFactory);
    if (!pFactory || size.width == 0 || size.height == 0) {
        return;
    }
    const uint32_t uStride = size.width * kBytesPerPixel;
    // Without a buffer the frame is skipped and not counted, since CountFrame runs only below.
    ShareFrameBuffer* pBuffer = pFactory->Create(ShareFormat_BGRA, size.width, size.height, uStride, 0);
    if (!pBuffer) {
        return;
    }
    BufferedFrame frame(*pBuffer, size);
    // Rows follow the stride the buffer reports, which need not be the one asked for.
    scene.Paint(frame.GetData(), size, pBuffer->GetStride(), CountFrame(size));
    const ShareRect whole{0, 0, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height)};
    m_sink.Call([&](IShareCaptureEngineSink& sink) { sink.OnCaptureData(&frame, &whole); });
}

uint32_t ShareCapturer::CountFrame(ShareSize size) {
    std::lock_guard lock(m_mutex);
    m_recentFrames.push_back(m_iLastTick);
    if (m_recentFrames.size() > kMeasuredFrames) {
        m_recentFrames.pop_front();
    }
    // The span is zero for a single frame or a clock that stands still; the old figures then stay,
    // and nothing is divided by zero. Eight ticks 200,000 microseconds apart span 1,400,000, which
    // over seven intervals is 200 ms, or 5 frames per second.
    if (const int64_t iSpan = m_recentFrames.back() - m_recentFrames.front(); iSpan > 0) {
        const float fIntervalMs = static_cast<float>(iSpan) / 1000.0f / static_cast<float>(m_recentFrames.size() - 1);
        m_statistics.uFrameIntervalMs = static_cast<uint32_t>(fIntervalMs);
        m_statistics.fFrameRate = 1000.0f / fIntervalMs;
    }
    m_statistics.uFrameWidth = size.width;
    m_statistics.uFrameHeight = size.height;
    // Answers the count before this frame, so the first frame is number 0 while the statistics
    // already say 1.
    return m_statistics.uFrameCount++;
}

}  // namespace kro::share_module
