// The two objects that make devices out of the audio engine's enumerator. They keep no device and have no lock:
// nothing in them changes, and any thread may call them. Without an engine enumerator their operations fail.
#pragma once

#include "kro/KroAudioDeviceControl.h"
#include "platform/audio/ZubDevices.h"
#include "platform/util/KroObject.h"

namespace kro {

class CKroAudioDeviceEnumerator final : public CKroObjectOf<IKroMediaDeviceEnumerator> {
public:
    CKroAudioDeviceEnumerator(RefPtr<IZubAudioDeviceEnumerator> pAudioEnu, KroDeviceInOutType eInOutType);
    ~CKroAudioDeviceEnumerator() override;

    KroResult GetDeviceNumber(int32_t* pNumber) override;
    KroResult GetDevice(int32_t iIndex, IKroMediaDevice** ppDevice) override;
    bool IsSameUSBDevice(IKroMediaDevice* pFirst, IKroMediaDevice* pSecond) override;
    void SetEnumeratorOption(uint32_t uValue) override;

private:
    const KroDeviceInOutType m_eInOutType;
    const RefPtr<IZubAudioDeviceEnumerator> m_pAudioEnu;
};

class CKroAudioSysDefaultDevice final : public CKroObjectOf<IKroSysDefaultDevice> {
public:
    explicit CKroAudioSysDefaultDevice(RefPtr<IZubAudioDeviceEnumerator> pAudioEnu);
    ~CKroAudioSysDefaultDevice() override;

    KroResult GetDefaultDevice(IKroMediaDevice** ppDevice, KroDeviceInOutType eType) override;
    KroResult GetDefaultCommunicationDevice(IKroMediaDevice** ppDevice, KroDeviceInOutType eType) override;

private:
    struct Role;

    KroResult GetDevice(const Role& role, IKroMediaDevice** ppDevice, KroDeviceInOutType eType);

    const RefPtr<IZubAudioDeviceEnumerator> m_pAudioEnu;
};

/// Both are null without memory.
inline RefPtr<CKroAudioDeviceEnumerator> NewAudioDeviceEnumerator(RefPtr<IZubAudioDeviceEnumerator> pAudioEnu,
                                                                  KroDeviceInOutType eInOutType) {
    return MakeRef<CKroAudioDeviceEnumerator>(std::move(pAudioEnu), eInOutType);
}

inline RefPtr<CKroAudioSysDefaultDevice> NewAudioSysDefaultDevice(RefPtr<IZubAudioDeviceEnumerator> pAudioEnu) {
    return MakeRef<CKroAudioSysDefaultDevice>(std::move(pAudioEnu));
}

}  // namespace kro
