/*
 * Checks the host's effect parameters, remembers them and turns them into calls of the portrait
 * filter. SetEffectParam passes simple options on with the current settings ahead of them, while a
 * portrait record goes through SetPortrait to ApplyPortrait, which stores it and then applies blur
 * or replacement. GetEffectParam answers from the stored values and asks the filter for its
 * version. In the other direction, the filter reports a version to OnVersionInfo, which tells the
 * observers. Teardown detaches the sink first and stops the filter afterwards.
 */
#include "camera/KroVideoPortraitEffect.h"

#include <algorithm>
#include <string_view>

#include "core/KroOptionTable.h"
#include "core/KroTrace.h"

namespace kro {
namespace {

constexpr char kSet[] = "CKroVideoPortraitEffect::SetEffectParam";
constexpr char kGet[] = "CKroVideoPortraitEffect::GetEffectParam";

constexpr float kDefaultBlurSigma = 15.0F;
constexpr float kDefaultEdgeSigma = 0.5F;
constexpr float kDefaultGamma = 2.0F;
constexpr uint32_t kMachineLearningModel = 6;
constexpr uint32_t kDefaultStrategy = 0;
// Leaves the last byte of the version array for the terminating zero.
constexpr uint32_t kMaxVersionLength = sizeof(PortraitParams::version) - 1;

/// Hosts also say so with a negative size.
bool IsEmpty(const void* pParam, uint32_t uSize) {
    // Sizes from 0x80000000 up turn negative in the cast and count as empty: 0xFFFFFFFF is read as
    // -1.
    return !pParam || static_cast<int32_t>(uSize) <= 0;
}

bool IsMoving(KroVideoRawType eFormat) {
    return eFormat == KroBackgroundVideo || eFormat == KroBackgroundAnimation;
}

// Takes over only what travels as DAX_PROCESSING_OPTION_VBG_SETTINGS. The mode, sigmas, gamma and
// picture reach the filter through calls of their own.
tolan::PortraitSettings SettingsOf(const PortraitParams& params) {
    tolan::PortraitSettings settings;
    settings.bSmoothMask = params.bSmoothMask;
    settings.bMachineLearning = params.bMachineLearning;
    settings.uModelType = params.uModelType;
    settings.bUseGpu = params.bUseGpu;
    settings.bOutputMask = params.bOutputMask;
    settings.strategy = params.strategy;
    settings.uThreadCount = params.uThreadCount;
    settings.uFrameInterval = params.uFrameInterval;
    return settings;
}

/// False when the host has chosen the sigmas itself.
bool FillDefaultSigmas(PortraitParams& params) {
    // A blur sigma of zero stands for no choice, and then both sigmas are replaced: blur 0 with
    // edge 0.8 becomes 15 and 0.5. Blur 4 with edge 0 stays as it is.
    if (params.blurSigma != 0.0F) {
        return false;
    }
    params.blurSigma = kDefaultBlurSigma;
    params.edgeSigma = kDefaultEdgeSigma;
    return true;
}

}  // namespace

CKroVideoPortraitEffect::CKroVideoPortraitEffect(KroVideoEffect eType)
    : CKroObject(eType, Observers::Taken), m_bMachineLearning(eType == KroVideoEffect_Fenra) {
    // Until the host sets a record, GetEffectParam reports this mode.
    m_params.Lock()->mode = KroPortraitMode_Reset;
    // These are starting values only: the next portrait record replaces all the settings through
    // SettingsOf.
    if (m_bMachineLearning) {
        const auto settings = m_settings.Lock();
        settings->bMachineLearning = 1;
        settings->uModelType = kMachineLearningModel;
    }
    tolan::TolanDaxCreatePortraitFilter(m_pFilter.Receive(), m_bMachineLearning);
    KRO_INFO_THIS("CKroVideoPortraitEffect::CKroVideoPortraitEffect end");
}

/// The filter's thread must have left before the first destructor runs.
void CKroVideoPortraitEffect::OnReferenceDestory() {
    // Observers go before the sink, so a version that arrives in between finds nobody to call.
    RemoveObserverGroup<IKroVideoEffectObserver>();
    if (m_pFilter) {
        // A track may hold the filter for longer than this object lives, so the filter must not
        // keep a pointer to it.
        m_pFilter->SetMLEngineSink(nullptr);
    }
    // Comes last, because the object may no longer exist when it returns.
    CKroUnknown::OnReferenceDestory();
}

CKroVideoPortraitEffect::~CKroVideoPortraitEffect() {
    if (m_pFilter) {
        m_pFilter->Stop();  // Also when a track still holds it.
    }
    KRO_INFO_THIS("CKroVideoPortraitEffect::~CKroVideoPortraitEffect end");
}

KroResult CKroVideoPortraitEffect::AddObserver(IKroVideoEffectObserver* pObserver) {
    // The observer comes first, so that it cannot miss the version.
    const KroResult result = RegisterObserver(pObserver);
    // The constructor sets no sink, so the filter has nobody to report to before the first
    // AddObserver. Later calls set the same sink again, whatever the registration answered.
    if (m_pFilter) {
        m_pFilter->SetMLEngineSink(this);
    }
    return result;
}

KroResult CKroVideoPortraitEffect::Refuse(const char* pOperation, const char* pReason) const {
    KRO_ERROR_THIS(pOperation << ", Invalid argument, " << pReason);
    return KRO_E_INVALIDARG;
}

// The logged size is the one required, not the one the host gave.
KroResult CKroVideoPortraitEffect::RefuseSize(const char* pOperation, size_t uRequired) const {
    KRO_ERROR_THIS(pOperation << ", Invalid argument, *size = " << uRequired);
    return KRO_E_INVALIDARG;
}

KroResult CKroVideoPortraitEffect::CheckArguments(KroVideoEffect eType, const void* pParam,
                                                  const uint32_t* pSize) const {
    if (!pSize) {
        return Refuse(kSet, "size = NULL");
    }
    // A machine learning effect may get a null pParam, any size and any type here; the methods
    // behind SetEffectParam judge those. Other effects must bring an exact PortraitParams and one
    // of two types, so the remaining cases of SetEffectParam, and the reset by an empty record,
    // are reached only with machine learning.
    if (m_bMachineLearning) {
        return KRO_S_OK;
    }
    if (!pParam) {
        return Refuse(kSet, "pParam = NULL");
    }
    if (*pSize != sizeof(PortraitParams)) {
        return RefuseSize(kSet, sizeof(PortraitParams));
    }
    return eType == KroVideoEffect_Portrait || eType == KroVideoEffect_BackgroundImage ? KRO_S_OK : KRO_E_INVALIDARG;
}

KroResult CKroVideoPortraitEffect::SetEffectParam(KroVideoEffect eType, void* pParam, uint32_t* pSize) {
    if (const KroResult result = CheckArguments(eType, pParam, pSize); result != KRO_S_OK) {
        return result;
    }
    if (!m_pFilter) {
        KRO_ERROR_THIS(kSet << ", Invalid pointer, m_pFilter = NULL");
        return KRO_E_INVALIDPOINTER;
    }
    switch (eType) {
        case KroVideoEffect_Gesture:
            SendWithSettings(tolan::DAX_PROCESSING_OPTION_GESTURE_FILTER, pParam, *pSize);
            return KRO_S_OK;
        case KroVideoEffect_FenraOption13:
            return SendWithSettings(tolan::DAX_PROCESSING_OPTION_FENRA_OPTION13, pParam, *pSize);
        case KroVideoEffect_Relighting:
            // Kept for GetEffectParam, since the filter is not asked for it again. Anything but
            // one byte is remembered as 0: a value of 7 with size 1 is kept as 7, with size 4 as
            // 0. The filter still gets the host's own pointer and size.
            m_uRelighting = pParam && *pSize == sizeof(uint8_t) ? ReadValue<uint8_t>(pParam) : uint8_t{0};
            return SendWithSettings(tolan::DAX_PROCESSING_OPTION_RELIGHTING, pParam, *pSize);
        case KroVideoEffect_Fenra:
            return SetFenraInfo(pParam, *pSize);
        case KroVideoEffect_Portrait:
        case KroVideoEffect_BackgroundImage:
            return SetPortrait(eType, pParam, *pSize);
        default:
            return KRO_S_OK;
    }
}

KroResult CKroVideoPortraitEffect::SendWithSettings(tolan::ProcessingOption eParam, const void* pValue,
                                                    uint32_t uSize) {
    // Works on a copy, so the lock is not held while the filter is called. The answer returned is
    // that of the parameter, not of the settings.
    const tolan::PortraitSettings settings = m_settings.Load();
    m_pFilter->SetParam(tolan::DAX_PROCESSING_OPTION_VBG_SETTINGS, &settings, sizeof(settings));
    return m_pFilter->SetParam(eParam, pValue, uSize);
}

KroResult CKroVideoPortraitEffect::SetFenraInfo(const void* pParam, uint32_t uSize) {
    if (IsEmpty(pParam, uSize)) {
        return KRO_S_OK;
    }
    // A longer record is accepted and its tail ignored. The info is only stored for
    // GetEffectParam; the filter is not told.
    if (uSize < sizeof(FenraEffectInfo)) {
        return RefuseSize(kSet, sizeof(FenraEffectInfo));
    }
    m_fenraInfo.Store(ReadValue<FenraEffectInfo>(pParam));
    return KRO_S_OK;
}

KroResult CKroVideoPortraitEffect::SetPortrait(KroVideoEffect eType, void* pParam, uint32_t uSize) {
    if (IsEmpty(pParam, uSize)) {
        // Only the mode is changed; the other fields keep the last record's values. The lock ends
        // with this statement, before the filter is called.
        m_params.Lock()->mode = KroPortraitMode_Reset;
        return m_pFilter->SetParam(tolan::DAX_PROCESSING_OPTION_VBG_RESET, pParam, uSize);
    }
    // Needed for the machine learning effect, whose size CheckArguments lets through.
    if (uSize != sizeof(PortraitParams)) {
        return RefuseSize(kSet, sizeof(PortraitParams));
    }
    const auto given = ReadValue<PortraitParams>(pParam);
    PortraitParams params = given;
    const KroResult result = ApplyPortrait(eType, params);
    // Hands changes back to the host, even when the result is an error. They are the switch to
    // KroPortraitMode_ReplaceAnimated and the default sigmas: a blur sigma of 0 comes back as 15,
    // while a given 4 is unchanged and nothing is written.
    if (params.mode != given.mode || params.blurSigma > given.blurSigma) {
        WriteValue(pParam, params);
    }
    return result;
}

KroResult CKroVideoPortraitEffect::ApplyPortrait(KroVideoEffect eType, PortraitParams& params) {
    // Read before the mode can change below. Tested afterwards, a moving background would no
    // longer count as a replacement, and nothing would be sent.
    const bool bReplace = params.mode == KroPortraitMode_Replace;
    const bool bImageOnly = eType == KroVideoEffect_BackgroundImage;
    if (bReplace && !bImageOnly && IsMoving(params.imageFormat)) {
        params.mode = KroPortraitMode_ReplaceAnimated;
    }
    // A record that is refused below stays stored all the same.
    m_params.Store(params);
    // Must come before the calls below, because SendWithSettings reads m_settings and would
    // otherwise send those of the previous record.
    m_settings.Store(SettingsOf(params));
    if (bReplace) {
        // KroVideoEffect_BackgroundImage swaps only the picture: mode, sigmas and gamma are not
        // sent, and the host's strategy gives way to the default.
        return bImageOnly ? SendImage(params, kDefaultStrategy) : ApplyReplacement(params);
    }
    // Modes other than blur and replacement are only stored here; their settings go out with the
    // next SendWithSettings.
    return params.mode == KroPortraitMode_Blur ? ApplyBlur(params) : KRO_S_OK;
}

KroResult CKroVideoPortraitEffect::ApplyBlur(PortraitParams& params) {
    SendWithSettings(tolan::DAX_PROCESSING_OPTION_VBG_MODE, &params.mode, sizeof(params.mode));
    // Filled in after the record was stored, so m_params keeps the host's zero.
    FillDefaultSigmas(params);
    KRO_INFO_THIS(kSet << " BLUR blur sigma = " << params.blurSigma << ", edge sigma = " << params.edgeSigma
                       << ", gamma = " << params.gamma);
    m_pFilter->SetBlur(params.blurSigma, params.edgeSigma);
    // Sends a record without a picture, in place of the one an earlier replacement may have sent.
    SendImage(PortraitParams{}, kDefaultStrategy);
    return KRO_S_OK;
}

KroResult CKroVideoPortraitEffect::ApplyReplacement(PortraitParams& params) {
    SendWithSettings(tolan::DAX_PROCESSING_OPTION_VBG_MODE, &params.mode, sizeof(params.mode));
    // Gamma follows the blur sigma, not its own value: with blur sigma 0 a given gamma of 1.2
    // becomes 2, with blur sigma 4 it stays 1.2.
    if (FillDefaultSigmas(params)) {
        params.gamma = kDefaultGamma;
    }
    const auto describe = [&params](const char* pRemark) {
        CYqTextFormator text;
        text << kSet << " BGREPLACE format = " << params.imageFormat << ", width = " << params.width
             << ", height = " << params.height << pRemark << ", stride = " << params.stride
             << ", pData = " << static_cast<const void*>(params.imageData) << ", len = " << params.imageLength;
        return text;
    };
    KRO_INFO_THIS(describe("").Text() << ", strategy = " << params.strategy);
    KRO_INFO_THIS(kSet << " BGREPLACE edge sigma = " << params.edgeSigma << ", gamma = " << params.gamma);
    m_pFilter->SetBlur(params.blurSigma, params.edgeSigma);
    m_pFilter->SetGamma(params.gamma);
    // The longer side decides, and a side equal to the limit passes. Moving backgrounds are
    // exempt. By now the mode, sigmas and gamma have reached the filter and remain in force; only
    // the picture is refused.
    if (!IsMoving(params.imageFormat) && std::max(params.width, params.height) > kKroMaxBackgroundSize) {
        KRO_ERROR_THIS(describe(" greater than the maximun allowed size of 16384").Text());
        return KRO_E_INVALIDARG;
    }
    return SendImage(params, params.strategy);
}

KroResult CKroVideoPortraitEffect::SendImage(const PortraitParams& params, uint32_t uStrategy) {
    tolan::PortraitImageDesc desc{};
    desc.format.eRawType = params.imageFormat;
    desc.format.iWidth = static_cast<int32_t>(params.width);
    desc.format.iHeight = static_cast<int32_t>(params.height);
    desc.uStride = params.stride;
    return m_pFilter->SetBackgroundImage(&desc, params.imageData, params.imageLength, uStrategy);
}

// The required size follows from the type of `value`: relighting is loaded as a uint8_t, so the
// host must name a size of 1.
template <typename T>
KroResult CKroVideoPortraitEffect::Answer(const char* pOperation, const T& value, void* pParam, uint32_t uSize) const {
    if (uSize != sizeof(T)) {
        return RefuseSize(pOperation, sizeof(T));
    }
    WriteValue(pParam, value);
    return KRO_S_OK;
}

PortraitParams CKroVideoPortraitEffect::ParamsWithVersion() const {
    PortraitParams params = m_params.Load();
    // Clears what the host left in the version field, so without a filter the version reads as
    // empty.
    std::ranges::fill(params.version, '\0');
    if (m_pFilter) {
        m_pFilter->GetParam(tolan::DAX_PROCESSING_OPTION_VBG_MODEL_VERSION, params.version, kMaxVersionLength);
    }
    return params;
}

KroResult CKroVideoPortraitEffect::GetEffectParam(KroVideoEffect eType, void* pParam, uint32_t* pSize) {
    if (!pParam || !pSize) {
        return Refuse(kGet, pParam ? "size = NULL" : "pParam = NULL");
    }
    switch (eType) {
        case KroVideoEffect_BackgroundImage:
            return Refuse(kGet, "type = 3");
        case KroVideoEffect_Portrait:
            return Answer(kGet, ParamsWithVersion(), pParam, *pSize);
        case KroVideoEffect_Fenra: {
            FenraEffectInfo info = m_fenraInfo.Load();
            // Worked out at each read, so a value the host stored in this field never comes back.
            info.supported = m_pFilter ? 1 : 0;
            return Answer("CKroFenraEffect::GetEffectParam, KroVideoEffect_Fenra", info, pParam, *pSize);
        }
        case KroVideoEffect_Relighting:
            return Answer("CKroFenraEffect::GetEffectParam, KroVideoEffect_Relighting", m_uRelighting.load(), pParam,
                          *pSize);
        // Answers success and leaves pParam untouched.
        default:
            return KRO_S_OK;
    }
}

void CKroVideoPortraitEffect::OnVersionInfo(const char* pVersion) {
    PortraitParams params = m_params.Load();
    std::ranges::fill(params.version, '\0');
    // A version that is null or too long is reported as empty, not cut short. Only the local copy
    // gets the text; m_params stays as it was.
    if (const std::string_view version = pVersion ? pVersion : ""; version.size() <= kMaxVersionLength) {
        std::ranges::copy(version, params.version);
    }
    NotifyObservers<IKroVideoEffectObserver>([&](IKroVideoEffectObserver& observer) {
        observer.OnEffectParamChange(KroVideoEffect_Portrait, &params, sizeof(params));
    });
}

}  // namespace kro
