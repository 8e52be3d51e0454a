#pragma once

#include <string_view>

#include "audio_device/KroDeviceDescriptor.h"
#include "kro/KroMediaDevice.h"
#include "platform/util/KroObject.h"

namespace kro {

/// No text of a device is longer.
inline constexpr int32_t kMaxDeviceText = sizeof(AudioDeviceDescriptor::sCoreID);

/// A microphone or speaker as it was when the object was made. Nothing in it changes once MakeAudioDevice has
/// returned, so it has no lock and any thread may call it.
class CKroAudioDevice final : public CKroObjectOf<IKroMediaDevice> {
public:
    explicit CKroAudioDevice(KroDeviceInOutType eInOutType);
    ~CKroAudioDevice() override;

    const AudioDeviceDescriptor& Descriptor() const { return m_descriptor; }
    KroDeviceInOutType InOutType() const { return m_eInOutType; }

    KroResult GetMediaType(KroMediaType* pType) override;
    KroResult GetInOutType(KroDeviceInOutType* pType) override;
    KroResult GetUniqueName(char* szUniqueName, int32_t* pLen) override;
    KroResult GetFriendlyName(char* szFriendName, int32_t* pLen) override;
    KroResult GetShortName(char* szShortName, int32_t* pLen) override;
    KroResult GetInterfaceID(char* szInterfaceID, int32_t* pLen) override;
    KroResult GetDeviceID(int32_t* pDeviceID) override;
    KroResult GetCapabilities(int32_t iIndex, KroDeviceCapability* pCapability) override;
    KroResult IsSameDevice(const char* szUniqueName, int32_t iLen) override;
    KroResult IsSameDevice(IKroMediaDevice* pDevice) override;
    KroResult GetDeviceTransType(KroDeviceTransType* pType) override;
    KroResult GetDeviceDefaultSampleRate(uint32_t* pSampleRate) override;
    KroResult GetUSBSerialNumber(char* szUSBSerialNumber, int32_t* pLen) override;
    KroResult GetBluetoothType(int32_t* pType) override;
    KroResult GetBluetoothAdapterID(char* szAdapterID, int32_t* pLen) override;
    KroResult IsOccupiedByProcess(const char*, int32_t, int32_t, uint32_t*, char*, int32_t*) override {
        return KRO_E_NOTIMPL;
    }

private:
    template <typename Fill>
    friend RefPtr<CKroAudioDevice> MakeAudioDevice(KroDeviceInOutType eInOutType, Fill fill);

    /// The texts of m_descriptor, measured once.
    struct AudioDeviceInfo {
        std::string_view friendlyName;
        std::string_view coreId;
        std::string_view interfaceId;
        std::string_view shortName;
        std::string_view usbSerialNumber;
        std::string_view bluetoothAdapterId;
    };
    struct TextGetter;
    struct ValueGetter;

    void RefreshDeviceInfo();
    template <typename T>
    KroResult GetValue(ValueGetter& getter, T value, T* pOut) const;
    KroResult GetText(TextGetter& getter, std::string_view text, char* pBuffer, int32_t* pLen) const;
    KroResult CopyText(TextGetter& getter, std::string_view text, char* pBuffer, int32_t* pLen) const;
    KroResult RefuseNull(const char* pMethod, const char* pComplaint) const;

    const KroDeviceInOutType m_eInOutType;
    AudioDeviceDescriptor m_descriptor;
    AudioDeviceInfo m_info;
};

/// A new device whose descriptor fill(AudioDeviceDescriptor&) has filled; null when that answers false, or without
/// memory.
template <typename Fill>
RefPtr<CKroAudioDevice> MakeAudioDevice(KroDeviceInOutType eInOutType, Fill fill) {
    RefPtr<CKroAudioDevice> pDevice = MakeRef<CKroAudioDevice>(eInOutType);
    if (!pDevice || !fill(pDevice->m_descriptor)) {
        return nullptr;
    }
    pDevice->RefreshDeviceInfo();
    return pDevice;
}

/// Null for null, for a camera and for a host's own device object.
inline CKroAudioDevice* AsAudioDevice(IKroMediaDevice* pDevice) {
    return dynamic_cast<CKroAudioDevice*>(pDevice);
}

/// Whether the type is one that a real device has.
constexpr bool IsDeviceDirection(KroDeviceInOutType eType) {
    return eType == KroDeviceInOutType_Capture || eType == KroDeviceInOutType_Playback;
}

}  // namespace kro
