#pragma once

#include <atomic>

#include "camera/KroVideoEffects.h"
#include "platform/util/YqGuarded.h"

namespace kro {

/// Turns the host's parameter record into the calls of the video engine's portrait filter, which it owns.
///
/// The host's and the tracks' threads call it, and the filter's thread reports the version. The filter is fixed at
/// construction, each record has a leaf lock, and observers are called outside those.
class CKroVideoPortraitEffect final
    : public CKroObject<Offers<IKroMediaEventNotifier>, CKroVideoEffect, tolan::IDaxMLEngineSink> {
public:
    /// `eType` is KroVideoEffect_Portrait or KroVideoEffect_Fenra.
    explicit CKroVideoPortraitEffect(KroVideoEffect eType);
    ~CKroVideoPortraitEffect() override;

    /// Null when the video engine has none.
    RefPtr<tolan::IDaxVideoPortraitFilter> Filter() const { return m_pFilter; }

    KroResult SetEffectParam(KroVideoEffect eType, void* pParam, uint32_t* pSize) override;
    KroResult GetEffectParam(KroVideoEffect eType, void* pParam, uint32_t* pSize) override;
    KroResult AddObserver(IKroVideoEffectObserver* pObserver) override;

    void OnVersionInfo(const char* pVersion) override;

private:
    void OnReferenceDestory() override;

    /// Log the reason after the operation's name, and answer KRO_E_INVALIDARG.
    KroResult Refuse(const char* pOperation, const char* pReason) const;
    KroResult RefuseSize(const char* pOperation, size_t uRequired) const;
    /// Writes the value of a parameter whose size must be exact.
    template <typename T>
    KroResult Answer(const char* pOperation, const T& value, void* pParam, uint32_t uSize) const;

    KroResult CheckArguments(KroVideoEffect eType, const void* pParam, const uint32_t* pSize) const;
    /// The filter is given the current settings before each parameter.
    KroResult SendWithSettings(tolan::ProcessingOption eParam, const void* pValue, uint32_t uSize);
    KroResult SetFenraInfo(const void* pParam, uint32_t uSize);
    KroResult SetPortrait(KroVideoEffect eType, void* pParam, uint32_t uSize);
    KroResult ApplyPortrait(KroVideoEffect eType, PortraitParams& params);
    KroResult ApplyBlur(PortraitParams& params);
    KroResult ApplyReplacement(PortraitParams& params);
    KroResult SendImage(const PortraitParams& params, uint32_t uStrategy);
    PortraitParams ParamsWithVersion() const;

    const bool m_bMachineLearning;
    RefPtr<tolan::IDaxVideoPortraitFilter> m_pFilter;
    /// As the host gave it, without the defaults.
    CYqGuarded<PortraitParams> m_params;
    CYqGuarded<tolan::PortraitSettings> m_settings;
    CYqGuarded<FenraEffectInfo> m_fenraInfo;
    std::atomic<uint8_t> m_uRelighting{0};
};

}  // namespace kro
