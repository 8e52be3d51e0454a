/*
 * Takes each delivered picture through one stage: it is converted to the configured pixel type,
 * passed to the gesture filter and then the portrait filter, and fanned out to the consumers.
 * Configuration, filters and options may change from other threads in the meantime, so each is
 * read under a short lock of its own. A failure at any step ends the picture's way and shows only
 * in the statistics and the result. The functions at the end create a stage and reach the live
 * ones through their common list.
 */
#include <utility>

#include "backends/video/Sample.h"
#include "backends/video/Stage.h"

namespace tolan {
namespace {

using Sink = IDaxVideoProcessingNotifySink;

/// Any thread may call it. m_state's lock is not held while a picture is worked on.
class CProcessing final
    : public CVxObject<Offers<IDaxVideoDeliverer, IDaxVideoRenderOutput>, IDaxVideoProcessing, IDaxVideoRenderOutput> {
public:
    KroResult DeliverImage(IDaxVideoSample* pSample) override {
        YQ_PROBE("Processing::DeliverImage");
        if (!pSample) {
            return KRO_E_INVALIDARG;
        }
        const RefPtr<CProcessing> pSelf(this);  // A consumer may release the stage.
        const RefPtr<IDaxVideoSample> pOutput = Process(*pSample);
        if (!pOutput) {
            // With no call in progress, frames in equal frames out plus frames dropped. A null
            // sample is refused before it is counted anywhere.
            ++m_state.Lock()->statistics.uFramesDropped;
            return KRO_E_FAIL;
        }
        ++m_state.Lock()->statistics.uCounters[ProcessingCounter_FramesOut];
        // Comes before the delivery, so the sink hears of a new size before the consumers get the
        // first picture of that size.
        ReportSize(FormatOf(*pSample), FormatOf(*pOutput));
        m_consumers.Deliver(pOutput.Get());
        return KRO_S_OK;
    }

    KroResult Configure(const ProcessingConfig* pConfig) override {
        YQ_PROBE("Processing::Configure");
        // Forgetting the size makes the next picture report it again, even if it has not changed.
        m_uReportedSize = 0;
        return pConfig ? Answer(&m_state.Lock()->config, *pConfig) : KRO_E_INVALIDARG;
    }

    KroResult SetOption(uint32_t eOption, const void* pValue, uint32_t uSize) override {
        YQ_PROBE("Processing::SetOption", eOption, uSize);
        void* pObject = const_cast<void*>(pValue);
        // For the two filters pValue is the object itself, not a pointer to data, and uSize is
        // ignored. Null takes the filter out.
        if (eOption == DAX_PROCESSING_OPTION_PORTRAIT_FILTER) {
            m_pPortrait.Store(static_cast<IDaxVideoPortraitFilter*>(pObject));
        } else if (eOption == DAX_PROCESSING_OPTION_GESTURE_FILTER) {
            m_pGesture.Store(static_cast<IDaxVideoGestureFilter*>(pObject));
        } else {
            m_options.Store(eOption, 0, pValue, uSize);
            return KRO_S_OK;
        }
        // Keeps 1 or 0 in place of the pointer, so the stored options tell whether a filter is set
        // without handing it out.
        m_options.Store(eOption, pObject ? 1 : 0, nullptr, 0);
        return KRO_S_OK;
    }

    KroResult GetOption(uint32_t eOption, void* pValue, uint32_t uSize) override {
        YQ_PROBE("Processing::GetOption", eOption, uSize);
        return eOption == DAX_PROCESSING_OPTION_STATISTICS ? Answer(pValue, uSize, m_state.Lock()->statistics)
                                                           : m_options.Load(eOption, pValue, uSize);
    }

    KroResult SetNotifySink(Sink* pSink, void*) override {
        m_sink.Set(pSink);
        return KRO_S_OK;
    }

    KroResult AddRender(IDaxVideoDeliverer* pRender) override {
        YQ_PROBE("Processing::AddRender");
        return m_consumers.Add(pRender);
    }

    KroResult RemoveRender(IDaxVideoDeliverer* pRender) override {
        YQ_PROBE("Processing::RemoveRender");
        return m_consumers.Remove(pRender);
    }

    bool Raise(const daxControl::Raise<Sink>& raise) { return RaiseOnNewThread(m_sink, raise); }

    daxControl::StageState Inspect() const {
        // A single copy, so the frame count and the configuration come from the same moment.
        const State state = m_state.Load();
        const uint32_t uFrames = state.statistics.uCounters[ProcessingCounter_FramesOut];
        return {false, uFrames, m_consumers.Size(), m_sink.IsSet(), 0, {}, m_options.All(), state.config};
    }

private:
    struct State {
        ProcessingConfig config{};
        ProcessingStatistics statistics{};
    };

    /// Null when any step fails: a picture must never pass a filter by.
    RefPtr<IDaxVideoSample> Process(IDaxVideoSample& input) {
        ++m_state.Lock()->statistics.uCounters[ProcessingCounter_FramesIn];
        const KroVideoRawType eWanted = m_state.Lock()->config.output.eRawType;
        // The 2 by 2 size is only a probe for whether the type has a layout. Without one the stage
        // works in I420.
        const bool bKnown = LayoutOf(TightFormat(eWanted, 2, 2)).has_value();
        const std::optional<MappedSample> converted = m_samples.InType(input, bKnown ? eWanted : KroI420);
        RefPtr<IDaxVideoSample> pSample = converted ? converted->pSample : nullptr;
        // Both filters are loaded before the first one runs. The list's references keep them
        // alive, and a filter exchanged meanwhile takes effect with the next picture.
        for (const RefPtr<IDaxVideoFilter>& pFilter : {m_pGesture.Load(), m_pPortrait.Load()}) {
            if (pFilter && pSample) {
                // Emptying pSample first means that a filter which hands nothing back leaves null.
                // That skips the next filter and makes DeliverImage count a drop.
                const RefPtr<IDaxVideoSample> pBefore = std::exchange(pSample, {});
                pFilter->Filter(pBefore.Get(), pSample.Receive());
            }
        }
        return pSample;
    }

    void ReportSize(const VideoFormat& input, const VideoFormat& output) {
        const KroProcessingOutputInfo info{
            static_cast<uint32_t>(input.iWidth),  static_cast<uint32_t>(input.iHeight), 0, 0,
            static_cast<uint32_t>(output.iWidth), static_cast<uint32_t>(output.iHeight)};
        const uint32_t uSize = PackSize(info.uOutputWidth, info.uOutputHeight);
        // Only the output size is compared, so a change of the input size alone is not reported.
        if (uSize == m_uReportedSize) {
            return;
        }
        m_sink.Call([&](Sink& sink) {
            // A track that is not live yet answers "nothing done", and is told again with the next picture.
            if (sink.OnProcessingOutputChanged(&info) != KRO_S_FALSE) {
                m_uReportedSize = uSize;
            }
        });
    }

    const CSampleSource m_samples;
    CYqGuarded<State> m_state;
    CYqGuarded<RefPtr<IDaxVideoFilter>> m_pPortrait;
    CYqGuarded<RefPtr<IDaxVideoFilter>> m_pGesture;
    CSettings m_options;
    CFanOut m_consumers;
    CYqSinkSlot<Sink*> m_sink;
    std::atomic<uint32_t> m_uReportedSize{0};
    // Declared last, so it is constructed after the fields that Inspect reads and destroyed before
    // them.
    CListed<CProcessing> m_listed{this};
};

}  // namespace

// The kind, the flags and bHardware are only logged; every combination gets the same stage.
KroResult TolanDaxCreateVideoProcessing(uint32_t eKind, uint32_t uFlags, IDaxVideoProcessing** ppProcessing,
                                        bool bHardware) {
    YQ_PROBE("TolanDaxCreateVideoProcessing", eKind, uFlags, bHardware);
    return HandOut<CProcessing>(ppProcessing);
}

}  // namespace tolan

std::vector<daxControl::StageState> daxControl::ProcessingStages() {
    return tolan::CListed<tolan::CProcessing>::InspectAll();
}

size_t daxControl::RaiseOnProcessingStages(const Raise<tolan::IDaxVideoProcessingNotifySink>& raise) {
    return tolan::CListed<tolan::CProcessing>::RaiseOnAll(raise);
}
