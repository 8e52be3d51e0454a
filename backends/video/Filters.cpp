// Nothing here recognises people or hands. The portrait filter therefore treats the whole picture as background, so
// that a host that asks for privacy never sends the plain picture.
#include <string_view>

#include "backends/video/PictureOps.h"
#include "backends/video/Sample.h"
#include "backends/video/Stage.h"
#include "backends/video/Worker.h"

namespace tolan {
namespace {

constexpr char kModelVersion[] = "whole-picture 1.0";
constexpr char kFrameworkType[] = "none";
/// An effect adds its observer after it has set the sink, so the version must not come at once.
constexpr int64_t kVersionDelayMs = 100;
constexpr uint32_t kMinBlurRadius = 4;
constexpr uint32_t kMaxBlurRadius = 255;
// Used when blurring begins without a SetBlur, for example in replace mode without an image.
constexpr uint32_t kDefaultBlurRadius = 15;

// Cuts the text to the buffer and always ends it with a zero: "whole-picture 1.0" in 6 bytes
// becomes "whole". The cut is not reported, and a buffer of 1 byte gets an empty text.
KroResult AnswerCutText(std::string_view text, void* pBuffer, uint32_t uSize) {
    if (!pBuffer || uSize == 0) {
        return KRO_E_INVALIDARG;
    }
    *std::ranges::copy(text.substr(0, uSize - 1), static_cast<char*>(pBuffer)).out = '\0';
    return KRO_S_OK;
}

/// A copy of the host's image; nothing when the description and the length disagree.
std::optional<COwnedPicture> CopyImage(PortraitImageDesc desc, const uint8_t* pData, uint32_t uLength) {
    const bool bThreePlanes = desc.format.eRawType == KroI420 || desc.format.eRawType == KroYV12;
    desc.uPlaneStrides[0] = desc.uStride;
    // The host gives one stride only. With three planes the two colour planes have half of it, so
    // 640 becomes 640, 320 and 320.
    desc.uPlaneStrides[1] = desc.uPlaneStrides[2] = bThreePlanes ? desc.uStride / 2 : desc.uStride;
    // The cast is for Picture's sake; the image is only read. Without data the length counts as 0,
    // whatever the host said.
    const std::optional<Picture> image = PictureOf(desc, {const_cast<uint8_t*>(pData), pData ? uLength : 0});
    std::optional<COwnedPicture> copy;
    if (image) {
        // The copy has its own memory, so the host's buffer is not needed after the call.
        copy = COwnedPicture::Create(KroRGB24, image->Width(), image->Height());
        ConvertPicture(*image, copy->View());
    }
    return copy;
}

/// Any thread may call it. m_state's lock is held while a picture is filtered; nothing is called out to under it.
class CPortraitFilter final : public CVxObject<Offers<>, IDaxVideoPortraitFilter> {
public:
    KroResult Filter(IDaxVideoSample* pInput, IDaxVideoSample** ppOutput) override {
        if (!pInput || !ppOutput) {
            return KRO_E_INVALIDARG;
        }
        // Held to the end, so that neither the mode nor the image can change halfway through a
        // picture.
        const auto state = m_state.Lock();
        if (state->eMode == PortraitMode_Off) {
            // Switched off, the filter hands back the input itself with one more reference; such
            // pictures are not counted.
            return Answer(ppOutput, RefPtr(pInput).Detach());
        }
        // The effect is painted over a copy of the same type, so that others who hold the input
        // still see it unchanged.
        std::optional<MappedSample> output = m_samples.Copy(*pInput, FormatOf(*pInput).eRawType);
        if (!output) {
            return KRO_E_FAIL;
        }
        // Any other mode, and a replacement without an image, falls through to the blur, so the
        // plain picture does not get out while the filter is on.
        if (state->eMode == PortraitMode_Replace && state->image) {
            Replace(*state, output->picture);
        } else {
            BlurPicture(output->picture, state->uRadius);
        }
        // Both counters move together and only after success, so a picture that could not be
        // copied is in neither.
        ++state->statistics.uCounters[ProcessingCounter_FramesIn];
        ++state->statistics.uCounters[ProcessingCounter_FramesOut];
        state->statistics.uFilterWidth = output->picture.Width();
        state->statistics.uFilterHeight = output->picture.Height();
        return Answer(ppOutput, output->pSample.Detach());
    }

    KroResult SetParam(uint32_t eParam, const void* pValue, uint32_t uSize) override {
        YQ_PROBE("PortraitFilter::SetParam", eParam, uSize);
        m_params.Store(eParam, 0, pValue, uSize);
        if (eParam == DAX_PROCESSING_OPTION_VBG_MODE) {
            m_state.Lock()->eMode = m_params.Data<uint32_t>(eParam);
        } else if (eParam == DAX_PROCESSING_OPTION_VBG_RESET) {
            // The value passed does not matter. The image and the radius stay, and a later mode
            // can use them again.
            m_state.Lock()->eMode = PortraitMode_Off;
        }
        return KRO_S_OK;
    }

    KroResult GetParam(uint32_t eParam, void* pValue, uint32_t uSize) override {
        YQ_PROBE("PortraitFilter::GetParam", eParam, uSize);
        // These three are worked out here; any other id gives back what SetParam stored.
        switch (eParam) {
            case DAX_PROCESSING_OPTION_VBG_MODEL_VERSION:
                return AnswerCutText(kModelVersion, pValue, uSize);
            case DAX_PROCESSING_OPTION_VBG_FRAMEWORK_TYPE:
                return AnswerCutText(kFrameworkType, pValue, uSize);
            case DAX_PROCESSING_OPTION_STATISTICS:
                return Answer(pValue, uSize, Statistics());
            default:
                return m_params.Load(eParam, pValue, uSize);
        }
    }

    KroResult SetBlur(float fBlurSigma, float fEdgeSigma) override {
        YQ_PROBE("PortraitFilter::SetBlur", fBlurSigma, fEdgeSigma);
        const auto state = m_state.Lock();
        // The radius is kept from 4 to 255 and loses its fraction: 2 gives 4, 10.7 gives 10 and
        // 300 gives 255. A NaN fails the comparison and gives 4.
        state->uRadius = fBlurSigma > kMinBlurRadius
                             ? static_cast<uint32_t>(std::min<float>(fBlurSigma, kMaxBlurRadius))
                             : kMinBlurRadius;
        // Turns the filter on only if it was off, so setting a blur does not end a background
        // replacement.
        state->SwitchOn(PortraitMode_Blur);
        return KRO_S_OK;
    }

    KroResult SetGamma(float fGamma) override {
        return YqJournal("PortraitFilter::SetGamma", fGamma).value_or(KRO_S_OK);
    }

    KroResult SetBackgroundImage(const PortraitImageDesc* pDesc, const uint8_t* pData, uint32_t uLength,
                                 uint32_t uStrategy) override {
        if (!pDesc) {
            return KRO_E_INVALIDARG;
        }
        const KroVideoRawType eType = pDesc->format.eRawType;
        YQ_PROBE("PortraitFilter::SetBackgroundImage", eType, pDesc->format.iWidth, pDesc->format.iHeight,
                 pDesc->uStride, uLength, uStrategy);
        // No type and no data together mean that the host takes its image back. The mode stays, so
        // a filter that was replacing now blurs.
        const bool bRemoval = eType == KroVideoUnknown && !pData;
        // Moving backgrounds cannot be decoded here; without an image the picture is blurred instead.
        const bool bMoving = eType == KroBackgroundVideo || eType == KroBackgroundAnimation;
        // Copied before the lock is taken, so that converting a large image does not hold up
        // Filter.
        std::optional<COwnedPicture> image = CopyImage(*pDesc, pData, uLength);
        // Refusing here, before the state is touched, leaves the former image in use.
        if (!image && !bRemoval && !bMoving) {
            return KRO_E_INVALIDARG;
        }
        const auto state = m_state.Lock();
        state->image = std::move(image);
        // Made from the former image; Replace compares sizes only and would go on showing it.
        state->fitted.reset();
        if (!bRemoval) {
            state->SwitchOn(PortraitMode_Replace);
        }
        return KRO_S_OK;
    }

    KroResult Stop() override {
        YQ_PROBE("PortraitFilter::Stop");
        // Gives up only the scaled image, which Replace makes again when needed; the mode and the
        // chosen image stay.
        m_state.Lock()->fitted.reset();
        return KRO_S_OK;
    }

    KroResult SetSink(IDaxFenraFilterSink* pSink) override {
        m_sink.Set(pSink);
        return KRO_S_OK;
    }

    KroResult SetMLEngineSink(IDaxMLEngineSink* pSink, void*) override {
        m_versionSink.Set(pSink);
        if (pSink) {
            // The worker's alarm makes the version call, so it comes from another thread and not
            // from within this one.
            m_worker.WakeAt(YqNowMs() + kVersionDelayMs);
        }
        return KRO_S_OK;
    }

    // The two overloads differ in their sink type, and that type decides which of the two slots is
    // called.
    bool Raise(const daxControl::Raise<IDaxFenraFilterSink>& raise) {
        return m_worker.Send([&] { return m_sink.Call(raise); });
    }

    bool Raise(const daxControl::Raise<IDaxMLEngineSink>& raise) {
        return m_worker.Send([&] { return m_versionSink.Call(raise); });
    }

    daxControl::StageState Inspect() const {
        // Comes through Statistics, which takes and frees the lock itself, so none is held while
        // the other members are asked.
        const ProcessingStatistics statistics = Statistics();
        const uint32_t uFrames = statistics.uCounters[ProcessingCounter_FramesOut];
        return {statistics.bFilterActive != 0, uFrames, 0, m_sink.IsSet(), 0, m_params.All(), {}};
    }

private:
    struct State {
        uint32_t eMode = PortraitMode_Off;
        uint32_t uRadius = kDefaultBlurRadius;
        std::optional<COwnedPicture> image;
        /// The image at the size of the last picture.
        std::optional<COwnedPicture> fitted;
        ProcessingStatistics statistics{};

        // Picks an effect only for a filter that is off; a mode chosen earlier stays.
        void SwitchOn(PortraitMode eUnlessChosen) { eMode = eMode == PortraitMode_Off ? eUnlessChosen : eMode; }
    };

    // The caller holds the lock and has checked that there is an image. Scaling is done once for
    // each picture size: a stream of 1280x720 pictures scales the image for the first and only
    // converts it for the others, until the size changes or the image is replaced.
    static void Replace(State& state, const Picture& picture) {
        if (!state.fitted || state.fitted->View().Width() != picture.Width() ||
            state.fitted->View().Height() != picture.Height()) {
            const Picture& image = state.image->View();
            state.fitted = COwnedPicture::Create(KroRGB24, picture.Width(), picture.Height());
            DrawPicture(image, state.fitted->View(),
                        Place(KroRenderScalingMode_CropFill, image.Width(), image.Height(), BoundsOf(picture)), false);
        }
        // Both have the same size by now, so the whole picture is overwritten and brought into its
        // own type.
        ConvertPicture(state.fitted->View(), picture);
    }

    ProcessingStatistics Statistics() const {
        const auto state = m_state.Lock();
        ProcessingStatistics statistics = state->statistics;
        // Worked out at each reading and not stored, so it cannot disagree with the mode.
        statistics.bFilterActive = state->eMode != PortraitMode_Off ? 1 : 0;
        return statistics;
    }

    void OnReferenceDestory() override { m_worker.Retire(this); }

    const CSampleSource m_samples;
    // Keeps the mode, radius, images and counters under one lock, as Filter needs them to agree
    // with each other.
    CYqGuarded<State> m_state;
    CSettings m_params;
    CYqSinkSlot<IDaxFenraFilterSink*> m_sink;
    CYqSinkSlot<IDaxMLEngineSink*> m_versionSink;
    // Filtering happens on the caller's thread; this one serves only the version alarm and raised
    // callbacks.
    CWorker m_worker{"dax-portrait",
                     [this] { m_versionSink.Call([](auto& sink) { sink.OnVersionInfo(kModelVersion); }); }};
    CListed<CPortraitFilter> m_listed{this};
};

/// Any thread may call it.
class CGestureFilter final : public CVxObject<Offers<>, IDaxVideoGestureFilter> {
public:
    KroResult Filter(IDaxVideoSample* pInput, IDaxVideoSample** ppOutput) override {
        YQ_PROBE("GestureFilter::Filter");
        // The output is the input sample with one more reference, neither copied nor changed.
        return pInput && ppOutput ? Answer(ppOutput, RefPtr(pInput).Detach()) : KRO_E_INVALIDARG;
    }

    KroResult SetSink(IDaxVideoGestureFilterSink* pSink) override {
        m_sink.Set(pSink);
        return KRO_S_OK;
    }

    // There is no worker here, as nothing is ever due later, so a raised callback gets a thread of
    // its own.
    bool Raise(const daxControl::Raise<IDaxVideoGestureFilterSink>& raise) { return RaiseOnNewThread(m_sink, raise); }

private:
    CYqSinkSlot<IDaxVideoGestureFilterSink*> m_sink;
    CListed<CGestureFilter> m_listed{this};
};

}  // namespace

KroResult TolanDaxCreateGestureFilter(IDaxVideoGestureFilter** ppFilter) {
    YQ_PROBE("TolanDaxCreateGestureFilter");
    return HandOut<CGestureFilter>(ppFilter);
}

KroResult TolanDaxCreatePortraitFilter(IDaxVideoPortraitFilter** ppFilter, bool bMachineLearning) {
    YQ_PROBE("TolanDaxCreatePortraitFilter", bMachineLearning);
    // The flag reaches only the probe; the same filter is made either way.
    return HandOut<CPortraitFilter>(ppFilter);
}

}  // namespace tolan

using namespace tolan;

std::vector<daxControl::StageState> daxControl::PortraitFilters() {
    return CListed<CPortraitFilter>::InspectAll();
}

size_t daxControl::RaiseOnGestureFilters(const Raise<IDaxVideoGestureFilterSink>& raise) {
    return CListed<CGestureFilter>::RaiseOnAll(raise);
}

size_t daxControl::RaiseOnPortraitFilters(const Raise<IDaxFenraFilterSink>& raise) {
    return CListed<CPortraitFilter>::RaiseOnAll(raise);
}

size_t daxControl::RaiseOnMLEngineSinks(const Raise<IDaxMLEngineSink>& raise) {
    // Goes over the same portrait filters as the function above; the type of `raise` leads to the
    // version sink instead.
    return CListed<CPortraitFilter>::RaiseOnAll(raise);
}
