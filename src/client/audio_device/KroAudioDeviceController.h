#pragma once

#include <memory>

#include "kro/KroAudioDeviceControl.h"
#include "platform/util/KroObject.h"

class IZubAudioEngine;

namespace kro {

/// Has no state but its weak reference, and so no lock; any thread may call it.
class CKroAudioDeviceController final : public CKroObjectOf<IKroAudioDeviceController> {
public:
    explicit CKroAudioDeviceController(std::weak_ptr<IZubAudioEngine> pAudioEngine);
    ~CKroAudioDeviceController() override;

    KroResult SetCaptureDevice(IKroMediaDevice* pDevice) override;
    KroResult GetCaptureDevice(IKroMediaDevice** ppDevice) override;
    KroResult SetCaptureFormat(const KroAudioRawFormat* pFormat) override;
    KroResult GetCaptureFormat(KroAudioRawFormat* pFormat) override;
    KroResult SetPlayDevice(IKroMediaDevice* pDevice) override;
    KroResult GetPlayDevice(IKroMediaDevice** ppDevice) override;
    KroResult SetPlayFormat(const KroAudioRawFormat* pFormat) override;
    KroResult GetPlayFormat(KroAudioRawFormat* pFormat) override;
    KroResult DeviceChangedNotification(int32_t notificationType, int32_t deviceValue, int32_t moreValue) override;
    KroResult GetDefaultDevice(IKroMediaDevice** ppDevice, KroDeviceInOutType eType) override;

private:
    /// The log texts of an operation on devices.
    struct Operation {
        const char* pMethod;
        const char* pNullComplaint;
        const char* pEnd;
    };

    /// The answer of body(engine), once there is an engine and an argument.
    template <typename Body>
    KroResult Run(const Operation& operation, const void* pArgument, Body body);
    KroResult SetDevice(const Operation& operation, KroDeviceInOutType eType, IKroMediaDevice* pDevice);
    KroResult GetDevice(const Operation& operation, KroDeviceInOutType eType, IKroMediaDevice** ppDevice);
    KroResult RefuseFormat(const char* pMethod, const KroAudioRawFormat* pFormat);

    const std::weak_ptr<IZubAudioEngine> m_ZubAudioEngine;
};

/// Null without memory.
inline RefPtr<CKroAudioDeviceController> NewAudioDeviceController(std::weak_ptr<IZubAudioEngine> pAudioEngine) {
    return MakeRef<CKroAudioDeviceController>(std::move(pAudioEngine));
}

}  // namespace kro
