/*
 * Stands in for a camera's capture pipeline: it paints pictures at the chosen rate and hands them
 * to the renders that were added. Start opens a gate and posts the reports to a worker thread,
 * whose alarm then drives a loop of capturing, delivering and setting the next alarm. Stop closes
 * the gate, and every job posted for capturing goes through that gate before it acts. A run number
 * taken at the start lets jobs left over from a stopped run be told from those of the present one.
 * Format and options are shared between calling threads and the worker through guarded members.
 */
#include <cmath>

#include "backends/video/Camera.h"
#include "backends/video/Sample.h"
#include "backends/video/Stage.h"
#include "backends/video/Worker.h"
#include "platform/util/YqClock.h"

namespace tolan {
namespace {

using Sink = IDaxVideoCapEngineSink;

constexpr float kDefaultFrameRate = 30;
constexpr float kMaxFrameRate = 240;

/// The format in which pictures leave a camera that was asked for `format`; nothing when it is impossible.
std::optional<VideoFormat> OutputFormat(VideoFormat format) {
    // A camera asked for compressed images delivers decoded pictures, so the engine holds I420
    // from here on and never a compressed type.
    if (IsCompressedImage(format.eRawType)) {
        format.eRawType = KroI420;
    }
    // Zero, negative and NaN rates all fail the comparison and become 30; others are brought into
    // range, so 0.5 gives 1 and 500 gives 240. Later divisions by the rate rely on its being at
    // least 1.
    format.fFrameRate = format.fFrameRate > 0 ? std::clamp(format.fFrameRate, 1.0F, kMaxFrameRate) : kDefaultFrameRate;
    const bool bPossible = LayoutOf(TightFormat(format)) && std::min(format.iWidth, format.iHeight) >= 2;
    return bPossible ? std::optional(format) : std::nullopt;
}

/// Any thread may call it; each member that changes has its own lock or is atomic, except m_uReportedRun and m_iDueUs,
/// which belong to the worker.
class CCaptureEngine final : public CVxObject<Offers<IDaxVideoRenderOutput>, IDaxVideoCapEngine> {
public:
    CCaptureEngine(CCamera* pCamera, const VideoFormat& format, IDaxVideoSampleAllocator* pAllocator)
        : m_pCamera(pCamera), m_samples(pAllocator), m_format(format) {}

    KroResult AddRender(IDaxVideoDeliverer* pRender) override {
        YQ_PROBE("CapEngine::AddRender");
        return m_consumers.Add(pRender);
    }

    KroResult RemoveRender(IDaxVideoDeliverer* pRender) override {
        YQ_PROBE("CapEngine::RemoveRender");
        return m_consumers.Remove(pRender);
    }

    KroResult SetSink(Sink* pSink) override {
        m_sink.Set(pSink);
        return KRO_S_OK;
    }

    // A second start while running answers KRO_S_FALSE and reports nothing. When the camera
    // refuses, its code is both returned and reported through OnStarted, and the gate stays
    // closed.
    KroResult Start(bool bSynchronous) override {
        YQ_PROBE("CapEngine::Start", bSynchronous);
        if (m_gate.IsOpen()) {
            return KRO_S_FALSE;
        }
        const RefPtr<CCaptureEngine> pSelf(this);  // The sink may release the engine.
        const KroResult result = m_pCamera->TryStart();
        // Taken before the gate opens, so that a Stop from another thread right afterwards makes
        // this number stale and Report drops the calls.
        const uint32_t uRun = m_gate.Run();
        // Another thread may have opened the gate since the check above; the later one backs out,
        // so that only one chain of pictures begins.
        if (result == KRO_S_OK && !m_gate.Open()) {
            return KRO_S_FALSE;
        }
        const auto reportStart = [this, uRun, result] {
            Report(uRun, [&](Sink& sink) { sink.OnStarted(m_pCamera.Get(), result); });
        };
        if (bSynchronous) {
            reportStart();
        } else if (result == KRO_S_OK) {
            // Goes through the gate, so that a start that was stopped before the worker got to it
            // stays unreported.
            m_worker.Post([this, reportStart] { m_gate.Pass(reportStart); });
        } else {
            // After a failed start the gate is closed, so this report has to go round it or the
            // sink would never hear of the failure.
            m_worker.Post(reportStart);
        }
        if (result == KRO_S_OK) {
            // Posted after the start report, so that the sink hears OnStarted before the format
            // and the first picture.
            m_worker.Post([this, uRun] { m_gate.Pass([&] { BeginCapture(uRun); }); });
        }
        return result;
    }

    KroResult Stop() override {
        YQ_PROBE("CapEngine::Stop");
        m_gate.Close();
        // Requests that no picture has answered yet must not carry over into the next run.
        m_uPhotosWanted = 0;
        return KRO_S_OK;
    }

    KroResult TakePhoto() override {
        YQ_PROBE("CapEngine::TakePhoto");
        if (!m_gate.IsOpen()) {
            return KRO_E_INVALIDSTATE;
        }
        ++m_uPhotosWanted;
        return KRO_S_OK;
    }

    KroResult SetOption(uint32_t eOption, const void* pValue, uint32_t uSize) override {
        YQ_PROBE("CapEngine::SetOption", eOption, uSize);
        // Stored before any check, so GetOption gives back what was passed in even when the format
        // below is refused.
        m_options.Store(eOption, 0, pValue, uSize);
        if (eOption == DAX_CAPENGINE_OPTION_CAPTURE_FORMAT) {
            return m_gate.IsOpen() ? KRO_E_INVALIDSTATE : SetFormat(m_options.Data<VideoFormat>(eOption));
        }
        // Unlike the whole format, the rate may change during a run: ScheduleNextPicture reads it
        // afresh for every picture.
        if (eOption == DAX_CAPENGINE_OPTION_FRAME_RATE) {
            VideoFormat format = m_format.Load();
            format.fFrameRate = m_options.Data<float>(eOption);
            return SetFormat(format);
        }
        return KRO_S_OK;
    }

    KroResult GetOption(uint32_t eOption, void* pValue, uint32_t uSize) override {
        YQ_PROBE("CapEngine::GetOption", eOption, uSize);
        switch (eOption) {
            case DAX_CAPENGINE_OPTION_EXPOSURE_DURATION:
                // The third value follows the frame rate: at 30 pictures a second it is 1/30,
                // about 0.033.
                return Answer(pValue, uSize, KroCameraExposureDuration{0.001, 1.0, 1.0 / m_format.Load().fFrameRate});
            case DAX_CAPENGINE_OPTION_EXPOSURE_TARGET_BIAS:
                return Answer(
                    pValue, uSize,
                    KroCameraValueRange{-8, 8, m_options.Data<float>(DAX_CAPENGINE_OPTION_AUTO_EXPOSURE_BIAS)});
            case DAX_CAPENGINE_OPTION_EXPOSURE_ISO:
                return Answer(pValue, uSize, KroCameraValueRange{50, 3200, 100});
            default:
                return m_options.Load(eOption, pValue, uSize);
        }
    }

    KroResult SetCallId(uint32_t uCallId) override {
        m_uCallId = uCallId;
        return KRO_S_OK;
    }

    void KillIfOn(const std::string& uniqueName) {
        // The name is compared first, so engines on other cameras keep running; the sink is told
        // only when Close answers true.
        if (m_pCamera->Description().uniqueName == uniqueName && m_gate.Close()) {
            Raise([](Sink& sink, IDaxVideoCapDevice* pCamera) { sink.OnCameraRuntimeDie(pCamera); });
        }
    }

    bool Raise(const daxControl::Raise<Sink, IDaxVideoCapDevice*>& raise) {
        // The lambdas refer to the caller's `raise`, which works because Send hands back their
        // result and so returns after they have run.
        return m_worker.Send([&] { return m_sink.Call([&](Sink& sink) { raise(sink, m_pCamera.Get()); }); });
    }

    daxControl::StageState Inspect() const {
        // Filled by position, so the values must keep the order of the fields in StageState. An
        // engine has no params, hence the empty braces.
        daxControl::StageState state{m_gate.IsOpen(), m_uFrames, m_consumers.Size(), m_sink.IsSet(),
                                     m_uCallId,       {},        m_options.All()};
        state.formats.output = m_format.Load();
        return state;
    }

private:
    void OnReferenceDestory() override {
        // The gate, the sink and the consumers go first, so that a job still queued finds nothing
        // to call; the worker is given the object last.
        m_gate.Close();
        m_sink.Set(nullptr);
        m_consumers.Clear();
        m_worker.Retire(this);
    }

    KroResult SetFormat(const VideoFormat& wanted) {
        // m_format changes only when the wanted format is possible; a refused one leaves the
        // former in force.
        const std::optional<VideoFormat> format = OutputFormat(wanted);
        if (!format) {
            return KRO_E_INVALIDARG;
        }
        m_format.Store(*format);
        return KRO_S_OK;
    }

    /// Calls the sink unless the engine has been stopped since that run began.
    template <typename F>
    void Report(uint32_t uRun, F&& call) {
        if (uRun == m_gate.Run()) {
            m_sink.Call(call);
        }
    }

    void BeginCapture(uint32_t uRun) {
        const VideoFormat format = m_format.Load();
        Report(uRun, [&](Sink& sink) { sink.OnCaptureVideoTypeChanged(static_cast<int32_t>(format.eRawType)); });
        Report(uRun, [&](Sink& sink) {
            sink.OnCaptureResolutionChanged(static_cast<uint32_t>(format.iWidth),
                                            static_cast<uint32_t>(format.iHeight));
        });
        // The sink takes whole numbers, so 29.97 is reported as 30.
        Report(uRun,
               [&](Sink& sink) { sink.OnCaptureFPSChanged(static_cast<uint32_t>(std::lround(format.fFrameRate))); });
        // Set only after the three reports; until then OnAlarm ignores alarms, so no picture can
        // come before its format is known.
        m_uReportedRun = uRun;
        m_iDueUs = tick_policy::now();
        ScheduleNextPicture();
    }

    /// Keeps to the rate, and like a real camera does not make up for pictures that it was too late for.
    void ScheduleNextPicture() {
        // In microseconds, cut to a whole number: 33333 at 30 pictures a second.
        const auto iIntervalUs = static_cast<int64_t>(1e6F / m_format.Load().fFrameRate);
        const int64_t iNowUs = tick_policy::now();
        // Counting from the last due time keeps small delays from adding up. With 100000 due and
        // an interval of 33333, a call at 110000 gives 133333; one at 200000 is past that and
        // gives 233333, skipping what was missed.
        m_iDueUs = (m_iDueUs + iIntervalUs > iNowUs ? m_iDueUs : iNowUs) + iIntervalUs;
        // The alarm takes milliseconds, so 133333 becomes 133; the cut-off part is not lost, as
        // m_iDueUs keeps it for the next step.
        m_worker.WakeAt(m_iDueUs / 1000);
    }

    void OnAlarm() {
        m_gate.Pass([this] {
            const uint32_t uRun = m_gate.Run();
            if (m_uReportedRun != uRun) {
                return;  // An alarm of an earlier run; this one begins its pictures after its reports.
            }
            if (const RefPtr<IDaxVideoSample> pSample = Capture()) {
                ++m_uFrames;
                m_consumers.Deliver(pSample.Get());
                // Takes all waiting requests at once, so three of them get three calls with this
                // same sample and later ones wait for the next picture. When Capture fails they
                // stay counted.
                for (uint32_t uPhotos = m_uPhotosWanted.exchange(0); uPhotos != 0; --uPhotos) {
                    Report(uRun, [&](Sink& sink) { sink.OnCapturePhotoOutput(pSample.Get()); });
                }
            }
            // Also reached when no sample could be had, so that one failure does not end the run.
            ScheduleNextPicture();
        });
    }

    RefPtr<IDaxVideoSample> Capture() {
        VideoFormat format = m_format.Load();
        // The picture is painted as I420 whatever type was asked for, and brought into that type
        // at the end.
        const KroVideoRawType eType = std::exchange(format.eRawType, KroI420);
        format.uTimestamp = YqNowMs32();
        const std::optional<MappedSample> sensor = m_samples.Get(format);
        if (!sensor) {
            return nullptr;
        }
        PaintCameraPicture(sensor->picture, format.uTimestamp);
        const std::optional<MappedSample> output = m_samples.InType(*sensor->pSample, eType);
        return output ? output->pSample : nullptr;
    }

    const RefPtr<CCamera> m_pCamera;
    const CSampleSource m_samples;
    CYqGuarded<VideoFormat> m_format;
    CSettings m_options;
    CGate m_gate;
    CFanOut m_consumers;
    CYqSinkSlot<Sink*> m_sink;
    std::atomic<uint32_t> m_uPhotosWanted{0};
    std::atomic<uint32_t> m_uFrames{0};
    std::atomic<uint32_t> m_uCallId{0};
    std::optional<uint32_t> m_uReportedRun;
    int64_t m_iDueUs = 0;
    // Stands below the members that its callback uses, since members are built in this order and
    // destroyed in reverse.
    CWorker m_worker{"dax-capture", [this] { OnAlarm(); }};
    // Comes last, so that an engine is complete before it can be found in the list.
    CListed<CCaptureEngine> m_listed{this};
};

}  // namespace

void KillCaptureEngines(const std::string& uniqueName) {
    // The RefPtr keeps an engine alive during the call, even if its sink lets go of it there.
    for (const RefPtr<CCaptureEngine>& pEngine : CListed<CCaptureEngine>::All()) {
        pEngine->KillIfOn(uniqueName);
    }
}

KroResult TolanDaxCreateVideoCapEngine(IDaxVideoCapDevice* pDevice, const VideoFormat* pFormat,
                                       IDaxVideoSampleAllocator* pAllocator, IDaxVideoCapEngine** ppEngine) {
    // Only cameras of this backend pass the cast; a foreign device and a null one both end as
    // KRO_E_INVALIDARG.
    auto* pCamera = dynamic_cast<CCamera*>(pDevice);
    if (!pCamera || !pFormat) {
        return KRO_E_INVALIDARG;
    }
    YQ_PROBE("TolanDaxCreateVideoCapEngine", pFormat->eRawType, pFormat->iWidth, pFormat->iHeight, pFormat->fFrameRate);
    const std::optional<VideoFormat> format = OutputFormat(*pFormat);
    return format ? HandOut<CCaptureEngine>(ppEngine, pCamera, *format, pAllocator) : KRO_E_CAMERA_NO_CAPABILITY;
}

}  // namespace tolan

std::vector<daxControl::StageState> daxControl::CaptureEngines() {
    return tolan::CListed<tolan::CCaptureEngine>::InspectAll();
}

size_t daxControl::RaiseOnCaptureEngines(
    const Raise<tolan::IDaxVideoCapEngineSink, tolan::IDaxVideoCapDevice*>& raise) {
    return tolan::CListed<tolan::CCaptureEngine>::RaiseOnAll(raise);
}
