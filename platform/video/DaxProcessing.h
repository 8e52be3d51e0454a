// The stage between a source of pictures and the encoder, and the filters that can be put into it.
// Any thread may call these objects.
#pragma once

#include "kro/KroCameraTypes.h"
#include "platform/video/DaxDeliverer.h"

namespace tolan {

enum ProcessingKind : uint32_t {
    ProcessingKind_Screen = 1,
    ProcessingKind_Camera = 10,
};

enum ResizeMethod : uint32_t {
    ResizeMethod_Camera = 1,
    ResizeMethod_Screen = 6,
};

struct ProcessingConfig {
    /// A hint: each sample's own format decides.
    VideoFormat input;
    /// Its width and height are an aspect ratio, not a size.
    VideoFormat output;
    uint32_t eResizeMethod;
    uint8_t reserved[32];
};
static_assert(sizeof(ProcessingConfig) == 92);

enum ProcessingCounter : uint32_t {
    ProcessingCounter_FramesIn = 0,
    ProcessingCounter_FramesOut = 1,
};

struct ProcessingStatistics {
    /// By `ProcessingCounter`; the rest are the engine's own.
    uint32_t uCounters[12];
    uint32_t uFilterTimeMs;
    uint32_t uFilterWidth;
    uint32_t uFilterHeight;
    uint8_t bFilterActive;
    uint8_t reserved61[3];
    uint32_t uFramesDropped;
};
static_assert(sizeof(ProcessingStatistics) == 68 && offsetof(ProcessingStatistics, bFilterActive) == 60);

/// Options of the processing stage and parameters of the portrait filter share one numbering. Flags are one byte.
enum ProcessingOption : uint32_t {
    DAX_PROCESSING_OPTION_ADAPTIVE_ASPECT_RATIO = 0,
    DAX_PROCESSING_OPTION_LANDSCAPE_FORCE = 1,
    DAX_PROCESSING_OPTION_PORTRAIT_FILTER = 4,  ///< the `IDaxVideoPortraitFilter*` itself; null takes it out
    DAX_PROCESSING_OPTION_STRATEGY = 6,         ///< `kro::KroVideoStrategyItem`
    DAX_PROCESSING_OPTION_SWITCH7 = 7,
    DAX_PROCESSING_OPTION_SWITCH8 = 8,
    DAX_PROCESSING_OPTION_FACE_DETECT = 10,
    DAX_PROCESSING_OPTION_ML_FACE_DETECT = 12,
    DAX_PROCESSING_OPTION_LIP_DETECT = 13,
    DAX_PROCESSING_OPTION_STATISTICS = 14,     ///< read, also from the filter: `ProcessingStatistics`
    DAX_PROCESSING_OPTION_VBG_SETTINGS = 15,   ///< filter: `PortraitSettings`
    DAX_PROCESSING_OPTION_ROTATION = 16,       ///< `uint32_t`
    DAX_PROCESSING_OPTION_RESIZE_METHOD = 17,  ///< `uint32_t`
    /// The `IDaxVideoGestureFilter*` itself; null takes it out. To the portrait filter: the host's gesture settings.
    DAX_PROCESSING_OPTION_GESTURE_FILTER = 18,
    DAX_PROCESSING_OPTION_VBG_RESET = 19,           ///< filter: no value; pictures pass unchanged again
    DAX_PROCESSING_OPTION_VBG_MODEL_VERSION = 21,   ///< read from the filter: text, cut to the size given
    DAX_PROCESSING_OPTION_VBG_FRAMEWORK_TYPE = 22,  ///< read from the filter: text, cut to the size given
    DAX_PROCESSING_OPTION_HOST_DEFINED = 24,        ///< the host's bytes
    DAX_PROCESSING_OPTION_VBG_MASK_OUTPUT = 25,
    DAX_PROCESSING_OPTION_BOOSTING_MODE = 26,  ///< `uint32_t`
    DAX_PROCESSING_OPTION_VBG_MODE = 27,       ///< filter: `PortraitMode`
    DAX_PROCESSING_OPTION_DENOISE = 28,
    DAX_PROCESSING_OPTION_FACE_COUNT = 31,  ///< read: `int32_t`
    DAX_PROCESSING_OPTION_RGB_ENCODING = 32,
    DAX_PROCESSING_OPTION_CAMERA_STARTED = 33,  ///< no value
    DAX_PROCESSING_OPTION_CSC_USE_EXTERNAL_VP = 34,
    DAX_PROCESSING_OPTION_ADJUST_CONTRAST = 35,
    DAX_PROCESSING_OPTION_FENRA_OPTION13 = 36,      ///< filter: the host's bytes
    DAX_PROCESSING_OPTION_VBG_CAMERA_STARTED = 38,  ///< filter: no value
    DAX_PROCESSING_OPTION_RELIGHTING = 39,          ///< filter
};

class KRO_INTERFACE IDaxVideoProcessingNotifySink {
public:
    virtual KroResult OnProcessingOutputChanged(const kro::KroProcessingOutputInfo* pInfo) = 0;
    virtual KroResult DisableDenoise(bool bDisable) = 0;
    virtual KroResult OnNotifyProcessingValue(uint32_t uValue) = 0;

protected:
    ~IDaxVideoProcessingNotifySink() = default;
};

/// Converts and filters each picture on the thread that delivers it. Answers `DAXIID_IDaxVideoRenderOutput`.
class KRO_INTERFACE IDaxVideoProcessing : public IDaxVideoDeliverer {
public:
    virtual KroResult Configure(const ProcessingConfig* pConfig) = 0;
    /// `eOption` is a `ProcessingOption`. A value is copied, a filter referenced.
    virtual KroResult SetOption(uint32_t eOption, const void* pValue, uint32_t uSize) = 0;
    virtual KroResult GetOption(uint32_t eOption, void* pValue, uint32_t uSize) = 0;
    virtual KroResult SetNotifySink(IDaxVideoProcessingNotifySink* pSink, void* pReserved = nullptr) = 0;

protected:
    ~IDaxVideoProcessing() = default;
};

/// What the processing stage sees of a filter.
class KRO_INTERFACE IDaxVideoFilter : public IVxUnknown {
public:
    /// Hands out, with a reference, the picture to go on with: a new one or the input itself.
    virtual KroResult Filter(IDaxVideoSample* pInput, IDaxVideoSample** ppOutput) = 0;

protected:
    ~IDaxVideoFilter() = default;
};

class KRO_INTERFACE IDaxVideoGestureFilterSink {
public:
    virtual KroResult OnGestureDetectionResult(int32_t iGestureIndex) = 0;

protected:
    ~IDaxVideoGestureFilterSink() = default;
};

class KRO_INTERFACE IDaxVideoGestureFilter : public IDaxVideoFilter {
public:
    virtual KroResult SetSink(IDaxVideoGestureFilterSink* pSink) = 0;

protected:
    ~IDaxVideoGestureFilter() = default;
};

class KRO_INTERFACE IDaxFenraFilterSink {
public:
    virtual KroResult OnGestureDetectionResult(int32_t iGestureIndex) = 0;
    /// Whether the person has left the picture ("be right back").
    virtual KroResult OnBrbResult(bool bAway) = 0;

protected:
    ~IDaxFenraFilterSink() = default;
};

class KRO_INTERFACE IDaxMLEngineSink {
public:
    virtual ~IDaxMLEngineSink() = default;
    virtual void OnVersionInfo(const char* pVersion) = 0;
};

enum PortraitMode : uint32_t {
    PortraitMode_Blur = 0,
    PortraitMode_Replace = 1,
    /// Replacement by moving pictures.
    PortraitMode_ReplaceAnimated = 2,
    PortraitMode_Off = 3,
};

/// Tuning of the portrait filter. The initial values are those of the plain filter.
struct PortraitSettings {
    uint8_t bSmoothMask = 1;
    uint8_t bMachineLearning = 0;
    uint8_t reserved2[2] = {};
    uint32_t reserved4 = 0;
    uint32_t uModelType = 0;
    uint8_t bUseGpu = 0;
    uint8_t bOutputMask = 0;
    uint8_t reserved14[2] = {};
    uint32_t strategy = 0;
    uint32_t uThreadCount = 1;
    uint32_t uFrameInterval = 1;
    uint8_t bEnabled = 1;
    uint8_t reserved29[3] = {};
    uint32_t uVersion = 2;
};
static_assert(sizeof(PortraitSettings) == 36 && offsetof(PortraitSettings, strategy) == 16);

/// Of a background image only the type, the size and `uStride` are given.
using PortraitImageDesc = VideoSampleFormat;

/// Blurs or replaces the background. It shows pictures unchanged until it is given a mode, a blur or an image.
class KRO_INTERFACE IDaxVideoPortraitFilter : public IDaxVideoFilter {
public:
    /// `eParam` is a `ProcessingOption`; the value, which may be null, is copied.
    virtual KroResult SetParam(uint32_t eParam, const void* pValue, uint32_t uSize) = 0;
    virtual KroResult GetParam(uint32_t eParam, void* pValue, uint32_t uSize) = 0;
    virtual KroResult SetBlur(float fBlurSigma, float fEdgeSigma) = 0;
    virtual KroResult SetGamma(float fGamma) = 0;
    /// Copies the image, and fails when `uLength` does not hold it. An all-zero description without data removes it.
    virtual KroResult SetBackgroundImage(const PortraitImageDesc* pDesc, const uint8_t* pData, uint32_t uLength,
                                         uint32_t uStrategy) = 0;
    /// Frees working memory. The settings stay, and the next picture is filtered again.
    virtual KroResult Stop() = 0;
    virtual KroResult SetSink(IDaxFenraFilterSink* pSink) = 0;
    /// The sink is told the version shortly afterwards, on the filter's thread.
    virtual KroResult SetMLEngineSink(IDaxMLEngineSink* pSink, void* pReserved = nullptr) = 0;

protected:
    ~IDaxVideoPortraitFilter() = default;
};

/// `eKind` is a `ProcessingKind`.
KRO_PLATFORM_API KroResult TolanDaxCreateVideoProcessing(uint32_t eKind, uint32_t uFlags,
                                                         IDaxVideoProcessing** ppProcessing, bool bHardware);
KRO_PLATFORM_API KroResult TolanDaxCreateGestureFilter(IDaxVideoGestureFilter** ppFilter);
KRO_PLATFORM_API KroResult TolanDaxCreatePortraitFilter(IDaxVideoPortraitFilter** ppFilter, bool bMachineLearning);

}  // namespace tolan
