/*
 * Declares the object that presents one platform camera through five host interfaces. Questions
 * that the platform device can answer are forwarded to it by the methods in the .cpp, and the rest
 * are refused inline.
 */
#pragma once

#include "kro/KroCameraDevice.h"
#include "platform/util/KroObject.h"
#include "platform/video/DaxCapture.h"

namespace kro {

/// One camera as the host sees it. Any thread may call it; it has no state that changes, and so no lock.
class CKroVideoCaptureDevice final
    : public CKroObjectOf<IKroMediaDevice, IKroVideoCapDevicePosition, IKroVideoCapDeviceType, IKroMediaDeviceProperty,
                          IKroMediaDeviceSuspended> {
public:
    // Holds its own reference to the device. Null is accepted, and the methods that need the
    // camera then return an error.
    explicit CKroVideoCaptureDevice(tolan::IDaxVideoCapDevice* pDevice) : m_pDevice(pDevice) {}

    KroResult GetMediaType(KroMediaType* pType) override;
    KroResult GetInOutType(KroDeviceInOutType* pType) override;
    KroResult GetUniqueName(char* szUniqueName, int32_t* pLen) override;
    KroResult GetFriendlyName(char* szFriendName, int32_t* pLen) override;
    // The structure is both input and output: its type, size and target pointer must be set before
    // the call.
    KroResult GetCapabilities(int32_t iIndex, KroDeviceCapability* pCapability) override;
    KroResult IsSameDevice(const char* szUniqueName, int32_t iLen) override;
    KroResult IsSameDevice(IKroMediaDevice* pDevice) override;
    KroResult GetDeviceTransType(KroDeviceTransType* pType) override;
    // *pNameLen is the buffer's room on entry and the length without the terminator on return.
    KroResult IsOccupiedByProcess(const char* szUniqueName, int32_t iLen, int32_t iType, uint32_t* pProcessId,
                                  char* szProcessName, int32_t* pNameLen) override;

    // These leave their arguments unwritten, so a host must look at the result before it reads
    // them.
    KroResult GetShortName(char*, int32_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetInterfaceID(char*, int32_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetDeviceID(int32_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetDeviceDefaultSampleRate(uint32_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetUSBSerialNumber(char*, int32_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetBluetoothType(int32_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetBluetoothAdapterID(char*, int32_t*) override { return KRO_E_NOTIMPL; }

    // This, GetType and GetSuspended depend on optional platform interfaces and give
    // KRO_E_NOTAVAILABLE where the camera lacks one.
    KroResult GetPosition(uint32_t* pPosition) override;
    KroResult GetType(uint32_t* pType) override;
    KroResult PropertyOperation1() override;
    KroResult PropertyOperation2() override;
    KroResult GetSuspended(bool* pSuspended) override;

private:
    using NameGetter = KroResult (tolan::IDaxVideoCapDevice::*)(char*, int32_t*);

    KroResult ReadName(NameGetter pGet, const char* pOperation, char* szName, int32_t* pLen);
    // The template's body is in the .cpp, so calls to it must stay in that file, where it can be
    // instantiated.
    template <typename Face, typename T>
    KroResult ReadFace(KroResult (Face::*pGet)(T*), const char* pLogText, T* pValue);

    // Set once in the constructor and possibly null.
    const RefPtr<tolan::IDaxVideoCapDevice> m_pDevice;
};

/// Hosts poll the camera getters, so these log only every so many successes.
inline constexpr uint32_t kCameraLogPeriod = 20;

}  // namespace kro
