#pragma once

#include "core/KroMediaEventNotifier.h"
#include "kro/KroVideoEffect.h"
#include "kro/KroVideoTrack.h"
#include "platform/video/DaxProcessing.h"

namespace kro {

/// An effect that is nothing but its type, and the base of the others. Any thread may call it; only the observers
/// change, under their manager's lock.
class CKroVideoEffect : public CKroObject<Offers<>, CKroMediaEventNotifier<IKroVideoEffect>> {
public:
    enum class Observers { Refused, Taken };

    CKroVideoEffect(KroVideoEffect eType, Observers eObservers);

    KroResult GetEffectType(KroVideoEffect* pType) override;
    KroResult SetEffectParam(KroVideoEffect, void*, uint32_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetEffectParam(KroVideoEffect, void*, uint32_t*) override { return KRO_E_NOTIMPL; }
    KroResult AddObserver(IKroVideoEffectObserver* pObserver) override { return RegisterObserver(pObserver); }
    KroResult RemoveObserver(IKroVideoEffectObserver* pObserver) override { return UnregisterObserver(pObserver); }

private:
    const KroVideoEffect m_eType;
};

/// Owns the gesture filter that a camera track puts into its processing stage. The filter is fixed at construction.
class CKroVideoGestureEffect final : public CKroObject<Offers<IKroMediaEventNotifier>, CKroVideoEffect> {
public:
    CKroVideoGestureEffect();
    ~CKroVideoGestureEffect() override;

    /// Null when the video engine has none.
    RefPtr<tolan::IDaxVideoGestureFilter> GetFitler();

private:
    RefPtr<tolan::IDaxVideoGestureFilter> m_pFilter;
};

}  // namespace kro
