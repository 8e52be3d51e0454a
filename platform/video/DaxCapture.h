// Cameras, their arrival and removal, and capturing from them. Any thread may call these objects.
#pragma once

#include "kro/KroCameraTypes.h"
#include "platform/video/DaxDeliverer.h"

namespace tolan {

DAX_DECLARE_IID(IDaxVideoCapDevicePosition, "C404750E-CF15-434F-BF7E-B9EAAC537FA7");
DAX_DECLARE_IID(IDaxVideoCapDeviceType, "96B00C42-6BAE-4030-B3D0-96559C87CB2D");
DAX_DECLARE_IID(IDaxVideoCapDeviceSuspended, "22B9C96F-573C-43F6-BF0B-E9E5DC9FC512");

enum CapDeviceKind : uint32_t {
    CapDeviceKind_Ordinary = 0,
    CapDeviceKind_IOS = 1,
    CapDeviceKind_Usb = 3,
    CapDeviceKind_ContinuityWired = 4,
    CapDeviceKind_ContinuityWireless = 5,
};

/// A camera. The object stays valid after the camera is unplugged.
/// Texts: `*pLength` is the room going in and the length without the terminator coming out; too little room fails.
class KRO_INTERFACE IDaxVideoCapDevice : public IVxUnknown {
public:
    virtual KroResult GetUniqueName(char* pName, int32_t* pLength) = 0;
    virtual KroResult GetFriendlyName(char* pName, int32_t* pLength) = 0;
    /// Fails past the last index.
    virtual KroResult GetCapabilities(int32_t iIndex, kro::KroVideoCapability* pCapability) = 0;
    /// 0 when that is this camera's unique name.
    virtual KroResult IsSameDevice(const char* pUniqueName, int32_t iLength) = 0;
    /// A `CapDeviceKind`.
    virtual KroResult GetDeviceKind(uint32_t* pKind) = 0;
    /// The type in which the sensor delivers, as a `kro::KroVideoRawType`.
    virtual int32_t GetRawType() = 0;
    virtual KroResult GetDriverInfo(char* pProvider, int32_t* pProviderLength, char* pVersion,
                                    int32_t* pVersionLength) = 0;
    /// Open and close the driver's own settings.
    virtual KroResult PropertyOperation1() = 0;
    virtual KroResult PropertyOperation2() = 0;

protected:
    ~IDaxVideoCapDevice() = default;
};

class KRO_INTERFACE IDaxVideoCapDevicePosition : public IVxUnknown {
public:
    /// A `kro::KroCameraPosition`.
    virtual KroResult GetPosition(uint32_t* pPosition) = 0;

protected:
    ~IDaxVideoCapDevicePosition() = default;
};

class KRO_INTERFACE IDaxVideoCapDeviceType : public IVxUnknown {
public:
    virtual KroResult GetType(uint32_t* pType) = 0;

protected:
    ~IDaxVideoCapDeviceType() = default;
};

class KRO_INTERFACE IDaxVideoCapDeviceSuspended : public IVxUnknown {
public:
    virtual KroResult GetSuspended(bool* pSuspended) = 0;

protected:
    ~IDaxVideoCapDeviceSuspended() = default;
};

enum CapEnumeratorKind : uint32_t {
    CapEnumerator_Cameras = 0,
    /// Cameras that can be opened by name and are not offered to the user.
    CapEnumerator_Unlisted = 2,
};

/// The cameras present when it was created.
class KRO_INTERFACE IDaxEnumVideoCapDevice : public IVxUnknown {
public:
    /// Fails at the end and from then on.
    virtual KroResult Next(IDaxVideoCapDevice** ppDevice) = 0;

protected:
    ~IDaxEnumVideoCapDevice() = default;
};

enum CameraNotifyType : int32_t {
    /// The camera is listed already.
    CameraNotify_Added = 0,
    /// Its running capture engines have reported `OnCameraRuntimeDie` already.
    CameraNotify_Removed = 1,
    CameraNotify_Suspended = 2,
    CameraNotify_Resumed = 3,
};

class KRO_INTERFACE IDaxVideoCapDeviceNotifierSink {
public:
    /// The name is terminated, and valid during the call. `iType` is a `CameraNotifyType`.
    virtual KroResult OnCameraNotify(const char* pUniqueName, int32_t iLength, int32_t iType) = 0;

protected:
    ~IDaxVideoCapDeviceNotifierSink() = default;
};

/// Its sink is called until its last release, which waits for a call on another thread. It outlasts `TolanDaxUninit`.
using IDaxVideoCapDevicesNotifier = IVxUnknown;

class KRO_INTERFACE IDaxVideoCapEngineSink {
public:
    virtual KroResult OnStarted(IDaxVideoCapDevice* pCapDevice, KroResult lResult) = 0;
    virtual KroResult OnCaptureResolutionChanged(uint32_t uWidth, uint32_t uHeight) = 0;
    virtual KroResult OnCaptureFPSChanged(uint32_t uFPS) = 0;
    virtual KroResult OnCaptureVideoTypeChanged(int32_t eVideoType) = 0;
    virtual KroResult OnCameraRuntimeDie(IDaxVideoCapDevice* pCapDevice) = 0;
    virtual KroResult OnNotifyGLRenderError(void* pSource) = 0;
    virtual KroResult OnCameraNoAuth(IDaxVideoCapDevice* pCapDevice) = 0;
    virtual KroResult OnCameraErrorEvicted(IDaxVideoCapDevice* pCapDevice) = 0;
    virtual KroResult OnCaptureStartTime(uint32_t captureStartTime) = 0;
    virtual KroResult OnCameraProperty(const kro::KroCameraProperty* pProperty) = 0;
    virtual KroResult OnCapturePhotoOutput(IDaxVideoSample* pPhoto) = 0;
    virtual KroResult OnHWEncoderError(void* pSource) = 0;
    virtual KroResult OnCameraResume(IDaxVideoCapDevice* pCapDevice) = 0;

protected:
    ~IDaxVideoCapEngineSink() = default;
};

/// Flags are one byte. Ids 21 and 22 mean one thing when set and another when read.
enum CapEngineOption : uint32_t {
    DAX_CAPENGINE_OPTION_TIMESTAMP_ADJUSTMENT = 0,
    DAX_CAPENGINE_OPTION_CAPTURE_FORMAT = 1,  ///< `VideoFormat`; refused while capturing
    DAX_CAPENGINE_OPTION_ENABLE_CVO = 2,
    DAX_CAPENGINE_OPTION_STABILIZATION = 3,
    DAX_CAPENGINE_OPTION_UPDATE_CAP_PARAM = 4,
    DAX_CAPENGINE_OPTION_SELF_PREVIEW_MIRROR = 5,
    DAX_CAPENGINE_OPTION_FRAME_RATE = 6,             ///< `float`
    DAX_CAPENGINE_OPTION_ZOOM_FACTOR = 14,           ///< `float`
    DAX_CAPENGINE_OPTION_FOCUS_POINT = 15,           ///< two `float`s
    DAX_CAPENGINE_OPTION_FLASH_MODE = 16,            ///< `uint32_t`
    DAX_CAPENGINE_OPTION_TORCH_MODE = 17,            ///< `uint32_t`
    DAX_CAPENGINE_OPTION_CUSTOM_EXPOSURE = 18,       ///< 16 bytes
    DAX_CAPENGINE_OPTION_AUTO_EXPOSURE_BIAS = 19,    ///< `float`
    DAX_CAPENGINE_OPTION_EXPOSURE_DURATION = 20,     ///< read: `kro::KroCameraExposureDuration`
    DAX_CAPENGINE_OPTION_UI_ORIENTATION = 21,        ///< set: `uint32_t`
    DAX_CAPENGINE_OPTION_EXPOSURE_TARGET_BIAS = 21,  ///< read: `kro::KroCameraValueRange`
    DAX_CAPENGINE_OPTION_DEVICE_MOTION = 22,         ///< set: `uint32_t`
    DAX_CAPENGINE_OPTION_EXPOSURE_ISO = 22,          ///< read: `kro::KroCameraValueRange`
    DAX_CAPENGINE_OPTION_ENABLE_UI_ORIENTATION = 24,
    DAX_CAPENGINE_OPTION_PROCESSED_OUTPUT = 104,
};

/// Captures from one camera on a thread of its own and hands each picture to all its consumers.
/// Several may run on one camera.
class KRO_INTERFACE IDaxVideoCapEngine : public IDaxVideoRenderOutput {
public:
    virtual KroResult SetSink(IDaxVideoCapEngineSink* pSink) = 0;
    /// Reports `OnStarted`, on the caller's thread before it returns when `bSynchronous`, and then the type, the size
    /// and the frame rate. A failure is both returned and reported. `KRO_S_FALSE` when it is capturing already.
    virtual KroResult Start(bool bSynchronous) = 0;
    /// Returns when no other thread delivers a picture or reports a start. It can be started again.
    virtual KroResult Stop() = 0;
    /// The next picture also goes to `OnCapturePhotoOutput`. Fails unless capturing.
    virtual KroResult TakePhoto() = 0;
    /// `eOption` is a `CapEngineOption`; the value is copied.
    virtual KroResult SetOption(uint32_t eOption, const void* pValue, uint32_t uSize) = 0;
    virtual KroResult GetOption(uint32_t eOption, void* pValue, uint32_t uSize) = 0;
    virtual KroResult SetCallId(uint32_t uCallId) = 0;

protected:
    ~IDaxVideoCapEngine() = default;
};

/// `eKind` is a `CapEnumeratorKind`.
KRO_PLATFORM_API KroResult TolanDaxCreateEnumVideoCapDevice(uint32_t eKind, IDaxEnumVideoCapDevice** ppEnumerator);
KRO_PLATFORM_API KroResult TolanDaxCreateVideoCapDevicesNotifier(uint32_t eKind, IDaxVideoCapDeviceNotifierSink* pSink,
                                                                 IDaxVideoCapDevicesNotifier** ppNotifier);
/// With a null allocator the engine pools its samples itself.
KRO_PLATFORM_API KroResult TolanDaxCreateVideoCapEngine(IDaxVideoCapDevice* pDevice, const VideoFormat* pFormat,
                                                        IDaxVideoSampleAllocator* pAllocator,
                                                        IDaxVideoCapEngine** ppEngine);

}  // namespace tolan
