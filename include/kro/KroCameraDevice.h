// What a camera offers besides IKroMediaDevice. Ask the device for these with QueryInterface; any thread may call them.
// The getters answer KRO_E_INVALIDARG for a null pointer and KRO_E_NOTAVAILABLE when the camera does not tell.
#pragma once

#include <cstdint>

#include "kro/KroCameraTypes.h"
#include "kro/KroMediaDevice.h"

namespace kro {

KRO_DECLARE_IID(IKroVideoCapDevicePosition, "C404750E-CF15-434F-BF7E-B9EAAC537FA7");

/// Where the camera is mounted.
class KRO_INTERFACE IKroVideoCapDevicePosition : public IKroUnknown {
public:
    /// Writes a KroCameraPosition.
    virtual KroResult GetPosition(uint32_t* pPosition) = 0;
};

KRO_DECLARE_IID(IKroVideoCapDeviceType, "3C71EE7D-E5B5-48EF-84D2-8C61F69C50FC");

/// What sort of camera it is.
class KRO_INTERFACE IKroVideoCapDeviceType : public IKroUnknown {
public:
    /// The values are the video engine's.
    virtual KroResult GetType(uint32_t* pType) = 0;
};

KRO_DECLARE_IID(IKroMediaDeviceProperty, "D8779451-1C00-4986-AB32-AC5C0C395A62");

/// The camera driver's own settings.
class KRO_INTERFACE IKroMediaDeviceProperty : public IKroUnknown {
public:
    /// Open and close them; KRO_E_FAIL when the driver refuses.
    virtual KroResult PropertyOperation1() = 0;
    virtual KroResult PropertyOperation2() = 0;
};

KRO_DECLARE_IID(IKroMediaDeviceSuspended, "FE6D2A6D-7BA0-46D3-AAAA-D4C6E4397FD2");

/// Whether the camera can deliver at the moment.
class KRO_INTERFACE IKroMediaDeviceSuspended : public IKroUnknown {
public:
    /// True while the system has suspended it, as behind a closed lid.
    virtual KroResult GetSuspended(bool* pSuspended) = 0;
};

/// The driver of a track's camera, as three terminated texts.
struct KroCameraDriverInfo {
    char friendlyName[512];
    char provider[1024];
    char version[1024];
};
static_assert(sizeof(KroCameraDriverInfo) == 2560);

}  // namespace kro
