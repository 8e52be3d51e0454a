/*
 * Creates the effect object for a requested type and implements the simpler effects.
 * CreateVideoEffect picks the class: types without parameters of their own get the plain base,
 * retouch keeps a level in memory, and gesture and portrait effects each wrap a filter of the
 * video engine. The gesture filter is taken at construction and lent out as counted references, so
 * it can outlive its effect.
 */
#include "camera/KroVideoEffects.h"

#include <atomic>

#include "camera/KroCameraFactories.h"
#include "camera/KroVideoPortraitEffect.h"
#include "core/KroOptionTable.h"
#include "core/KroOutPointer.h"
#include "core/KroTrace.h"

namespace kro {
namespace {

/// Keeps one level, whatever parameter type and size are named. Any thread may call it.
class CKroRetouchEffect final : public CKroVideoEffect {
public:
    CKroRetouchEffect() : CKroVideoEffect(KroVideoEffect_Retouch, Observers::Taken) {}

    // Reads four bytes whatever the size argument says, so pParam must point to at least that
    // many. GetEffectParam writes as many.
    KroResult SetEffectParam(KroVideoEffect, void* pParam, uint32_t*) override {
        if (!pParam) {
            return KRO_E_INVALIDARG;
        }
        m_uLevel = ReadValue<uint32_t>(pParam);
        return KRO_S_OK;
    }

    KroResult GetEffectParam(KroVideoEffect, void* pParam, uint32_t*) override {
        if (!pParam) {
            return KRO_E_INVALIDARG;
        }
        WriteValue(pParam, m_uLevel.load());
        return KRO_S_OK;
    }

private:
    std::atomic<uint32_t> m_uLevel{0};
};

KroResult CreatePortraitEffect(KroVideoEffect eType, IKroVideoEffect** ppEffect) {
    const auto pEffect = MakeRef<CKroVideoPortraitEffect>(eType);
    // Only a Fenra effect is refused for want of a filter. A portrait effect is handed out without
    // one, and its SetEffectParam then answers KRO_E_INVALIDPOINTER to valid arguments.
    const bool bUnsupported = pEffect && eType == KroVideoEffect_Fenra && !pEffect->Filter();
    return bUnsupported ? KRO_E_FAIL : HandOut(pEffect, ppEffect);
}

}  // namespace

CKroVideoEffect::CKroVideoEffect(KroVideoEffect eType, Observers eObservers) : m_eType(eType) {
    if (eObservers == Observers::Taken) {
        AddObserverGroup<IKroVideoEffectObserver>();
    }
}

KroResult CKroVideoEffect::GetEffectType(KroVideoEffect* pType) {
    return WriteOut(pType, m_eType);
}

CKroVideoGestureEffect::CKroVideoGestureEffect() : CKroObject(KroVideoEffect_Gesture, Observers::Taken) {
    tolan::TolanDaxCreateGestureFilter(m_pFilter.Receive());
    if (m_pFilter) {
        KRO_INFO_THIS("CKroVideoGestureEffect::CKroVideoGestureEffect, m_pFilter = " << m_pFilter);
    }
}

CKroVideoGestureEffect::~CKroVideoGestureEffect() {
    if (m_pFilter) {
        // Detach leaves m_pFilter empty, so this Release is the only one and its count can be
        // logged. A count above zero means that someone else still holds the filter.
        const uint32_t uCount = m_pFilter.Detach()->Release();
        KRO_INFO_THIS("CKroVideoGestureEffect::~CKroVideoGestureEffect, refCount = " << uCount);
    }
}

RefPtr<tolan::IDaxVideoGestureFilter> CKroVideoGestureEffect::GetFitler() {
    if (m_pFilter) {
        // The engine tells its count only as the answer of AddRef.
        const uint32_t uCount = m_pFilter->AddRef();
        KRO_INFO_THIS("CKroVideoGestureEffect::GetFitler, refCount = " << uCount);
    }
    // Adopt takes over the reference added above. If the effect alone held the filter, AddRef
    // answers 2, and the count falls back to 1 when the caller's RefPtr goes. Adding another
    // reference here would leak the filter.
    return RefPtr<tolan::IDaxVideoGestureFilter>::Adopt(m_pFilter.Get());
}

KroResult CreateVideoEffect(KroVideoEffect eType, IKroVideoEffect** ppEffect) {
    if (!ppEffect) {
        return KRO_E_INVALIDARG;
    }
    switch (eType) {
        case KroVideoEffect_CircularRender:
        case KroVideoEffect_FaceDetect:
        case KroVideoEffect_BlurringRender:
        case KroVideoEffect_EllipseRender:
        case KroVideoEffect_RoundRectRender:
            return HandOut(MakeRef<CKroVideoEffect>(eType, CKroVideoEffect::Observers::Refused), ppEffect);
        case KroVideoEffect_Brighten:
            return HandOut(MakeRef<CKroVideoEffect>(eType, CKroVideoEffect::Observers::Taken), ppEffect);
        case KroVideoEffect_Retouch:
            return HandOut(MakeRef<CKroRetouchEffect>(), ppEffect);
        case KroVideoEffect_Gesture:
            return HandOut(MakeRef<CKroVideoGestureEffect>(), ppEffect);
        case KroVideoEffect_Portrait:
        case KroVideoEffect_Fenra:
            return CreatePortraitEffect(eType, ppEffect);
        // KroVideoEffect_BackgroundImage and KroVideoEffect_Relighting end here too: they name
        // parameters of a portrait effect, not effects to create.
        default:
            return KRO_E_INVALIDARG;
    }
}

}  // namespace kro
