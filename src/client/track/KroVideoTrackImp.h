#pragma once

#include "track/KroMediaTrackImp.h"
#include "track/KroVideoTrackBase.h"

namespace kro {

/// The level of every video track; T derives from IKroVideoTrack. It has the group of render observers from the start.
/// See CKroVideoTrackBase for the hooks that a concrete track fills, and for the locks and threads.
template <typename T>
class CKroVideoTrack : public CKroMediaTrack<T>, public CKroVideoTrackBase {
public:
    CKroVideoTrack(const char* pInterfaceName, KroTrackRole eRole)
        : CKroMediaTrack<T>(pInterfaceName, eRole), CKroVideoTrackBase(static_cast<CKroMediaTrackBase&>(*this)) {
        this->template AddObserverGroup<IKroVideoRenderObserver>();
    }

    KroResult GetTrackType(KroTrackType* pType) override { return WriteOut(pType, KroTrackType_Video); }

    KroResult SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override {
        const auto result = SetVideoOption(eOption, pValue, uSize);
        return result ? *result : CKroMediaTrack<T>::SetOption(eOption, pValue, uSize);
    }

    KroResult GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override {
        return GetVideoOption(eOption, pValue, uSize).value_or(GetMediaOption(eOption, pValue, uSize));
    }

    KroResult SendEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) override {
        return SendVideoEvent(eEvent, pValue, uSize);
    }

    KroResult AddRenderWindow(void* pWindow) override { return AddWindow(pWindow); }
    KroResult RemoveRenderWindow(void* pWindow) override { return RemoveWindow(pWindow); }
    KroResult AddExternalRenderer(IKroExternalRenderer* pRenderer, void*) override { return AddExternal(pRenderer); }
    KroResult RemoveExternalRenderer(IKroExternalRenderer* pRenderer) override { return RemoveExternal(pRenderer); }

    KroResult SetWindowRenderMinInterval(void* pWindow, uint32_t uInterval) override {
        return SetWindowInterval(pWindow, uInterval);
    }

    KroResult SetExternalRenderMinInterval(IKroExternalRenderer* pRenderer, uint32_t uInterval) override {
        return SetExternalInterval(pRenderer, uInterval);
    }

    KroResult SetRenderWindowInfo(IKroExternalRenderer* pRenderer, const KroRenderWindowInfo* pInfo) override {
        return SetExternalWindowInfo(pRenderer, pInfo);
    }

    using T::GetStatistics;
    KroResult GetStatistics(KroVideoStatistics*, bool) override { return KRO_E_NOTIMPL; }
    KroResult AddEffect(IKroVideoEffect*) override { return KRO_E_NOTIMPL; }
    KroResult RemoveEffect(IKroVideoEffect*) override { return KRO_E_NOTIMPL; }
    KroResult GetProcessingStatistics(KroVideoStatistics*) override { return KRO_E_NOTIMPL; }
    KroResult CreateZindleEntity() override { return KRO_E_NOTIMPL; }
    KroResult OnEffectParamChange(uint32_t, void*, uint32_t) override { return KRO_E_NOTIMPL; }

    KroResult RequestDC() override {
        KRO_DETAIL_THIS("CKroVideoTrack::RequestDC, begin");
        if (!this->m_pObserverManager) {
            return KRO_S_OK;
        }
        const KroResult result = this->template NotifyObservers<IKroVideoRenderObserver>(
            [this](IKroVideoRenderObserver& observer) { observer.OnRequestDC(this, this->Label()); });
        KRO_DETAIL_THIS("CKroVideoTrack::RequestDC, end, result = " << result);
        return result;
    }

protected:
    /// A render observer calls back into the track, so it must have left before the first destructor runs.
    void OnReferenceDestory() override {
        SilenceWindowlessRender();
        CKroUnknown::OnReferenceDestory();
    }
};

}  // namespace kro
