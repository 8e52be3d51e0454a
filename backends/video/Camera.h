#pragma once

#include <deque>

#include "backends/video/DaxControl.h"
#include "backends/video/Objects.h"
#include "backends/video/Picture.h"

namespace tolan {

/// A virtual camera. Any thread may call it; what changes is atomic or has its own lock.
class CCamera final
    : public CVxObject<Offers<IDaxVideoCapDevicePosition, IDaxVideoCapDeviceType, IDaxVideoCapDeviceSuspended>,
                       IDaxVideoCapDevice, IDaxVideoCapDevicePosition, IDaxVideoCapDeviceType,
                       IDaxVideoCapDeviceSuspended> {
public:
    explicit CCamera(daxControl::Camera description) : m_description(std::move(description)) {}

    const daxControl::Camera& Description() const { return m_description; }

    KroResult QueryInterface(const _tagUUID& iid, void** ppInterface) override;
    KroResult GetUniqueName(char* pName, int32_t* pLength) override;
    KroResult GetFriendlyName(char* pName, int32_t* pLength) override;
    KroResult GetCapabilities(int32_t iIndex, KroVideoCapability* pCapability) override;
    KroResult IsSameDevice(const char* pUniqueName, int32_t iLength) override;
    KroResult GetDeviceKind(uint32_t* pKind) override { return Answer(pKind, m_description.eKind); }
    int32_t GetRawType() override { return KroI420; }
    KroResult GetDriverInfo(char* pProvider, int32_t* pProviderLength, char* pVersion,
                            int32_t* pVersionLength) override;
    KroResult PropertyOperation1() override { return YqJournal("Camera::PropertyOperation1").value_or(KRO_S_OK); }
    KroResult PropertyOperation2() override { return YqJournal("Camera::PropertyOperation2").value_or(KRO_S_OK); }
    KroResult GetPosition(uint32_t* pPosition) override {
        return Answer(pPosition, m_description.position.value_or(0));
    }
    KroResult GetType(uint32_t* pType) override { return Answer(pType, m_description.uType); }
    KroResult GetSuspended(bool* pSuspended) override { return Answer(pSuspended, m_description.bSuspended); }

    void FailNextStart(KroResult result) { m_startFailures.Lock()->push_back(result); }
    /// How an attempt to start it goes. The name decides, so that an object from before an unplugging works again once
    /// the camera is back.
    KroResult TryStart() const;

private:
    const daxControl::Camera m_description;
    CYqGuarded<std::deque<KroResult>> m_startFailures;
};

/// Stops the capture engines that run on that camera, and has them report its death.
void KillCaptureEngines(const std::string& uniqueName);

/// Draws what a camera sees at that time into an I420 picture.
void PaintCameraPicture(const Picture& picture, uint32_t uTimestamp);

}  // namespace tolan
