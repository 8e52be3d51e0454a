/*
 * Puts an effect's portrait filter into the processing stage and takes it out again. Add claims
 * the single slot, stores the filter, hands it to the stage, connects the sink and then asks for
 * the mask; Remove undoes this and ends in Release. The atomic flag says whether the slot is
 * taken, and the guarded pointer holds the filter for readers on other threads.
 */
#include "video_send/KroPortraitAttachment.h"

#include "camera/KroVideoPortraitEffect.h"

namespace kro {
namespace {

/// The stage's option is only touched for an effect that asks for the mask.
void SwitchMaskOutput(IKroVideoEffect& effect, tolan::IDaxVideoProcessing* pProcessor, bool bOn) {
    // Zeroed first, so that the mask counts as not wanted if the effect leaves the parameters
    // unwritten.
    PortraitParams params{};
    uint32_t uSize = sizeof(params);
    effect.GetEffectParam(KroVideoEffect_Portrait, &params, &uSize);
    if (pProcessor && params.bOutputMask) {
        pProcessor->SetOption(tolan::DAX_PROCESSING_OPTION_VBG_MASK_OUTPUT, &bOn, sizeof(bOn));
    }
}

}  // namespace

std::optional<KroVideoEffect> ReadEffectType(const CKroMediaTrackBase& track, const char* pOperation,
                                             IKroVideoEffect* pEffect) {
    if (!pEffect) {
        track.NullArgument(pOperation, "pEffect");
        return std::nullopt;
    }
    KroVideoEffect eType{};
    pEffect->GetEffectType(&eType);
    KRO_INFO(pOperation << " type = " << eType << ", pEffect = " << pEffect << track.TraceThis());
    return eType;
}

void CKroPortraitAttachment::Add(IKroVideoEffect& effect, tolan::IDaxVideoProcessing* pProcessor) {
    auto* pPortrait = dynamic_cast<CKroVideoPortraitEffect*>(&effect);
    // The cast is tested first, so a foreign effect can't claim the slot. The exchange tests and
    // claims in one step.
    if (!pPortrait || m_bPortraitFilterAdded.exchange(true)) {
        return;
    }
    const RefPtr<tolan::IDaxVideoPortraitFilter> pFilter = pPortrait->Filter();
    m_pPortraitFilter.Store(pFilter);
    if (pProcessor) {
        pProcessor->SetOption(tolan::DAX_PROCESSING_OPTION_PORTRAIT_FILTER, pFilter.Get(), sizeof(void*));
    }
    if (pFilter && m_pSink) {
        pFilter->SetSink(m_pSink);
    }
    SwitchMaskOutput(effect, pProcessor, true);
}

void CKroPortraitAttachment::Remove(IKroVideoEffect& effect, tolan::IDaxVideoProcessing* pProcessor) {
    if (!m_bPortraitFilterAdded) {
        return;
    }
    if (pProcessor) {
        pProcessor->SetOption(tolan::DAX_PROCESSING_OPTION_PORTRAIT_FILTER, nullptr, sizeof(void*));
    }
    if (const auto pFilter = Filter()) {
        pFilter->Stop();
    }
    SwitchMaskOutput(effect, pProcessor, false);
    Release();
}

void CKroPortraitAttachment::Release() {
    // Exchange empties the slot and hands over the old filter, so a second Release finds null and
    // does nothing.
    m_bPortraitFilterAdded = false;
    // The filter lives on in its effect.
    if (const auto pFilter = m_pPortraitFilter.Exchange(nullptr); pFilter && m_pSink) {
        pFilter->SetSink(nullptr);
    }
}

}  // namespace kro
