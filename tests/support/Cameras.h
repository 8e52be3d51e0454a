#pragma once

#include <string>
#include <vector>

#include "backends/video/DaxControl.h"
#include "kro/KroMediaDevice.h"
#include "support/Engine.h"

namespace kro::test {

/// An engine with virtual cameras, which are put back afterwards.
class CameraTest : public EngineTest {
protected:
    ~CameraTest() override { daxControl::Reset(); }

    static std::string CameraName(uint32_t uNumber) { return daxControl::MakeCamera(uNumber).uniqueName; }

    /// Cameras 0, 1, ... with these positions.
    static void SetCamerasAt(const std::vector<uint32_t>& positions) {
        std::vector<daxControl::Camera> cameras;
        for (const uint32_t uPosition : positions) {
            cameras.push_back(daxControl::MakeCamera(static_cast<uint32_t>(cameras.size())));
            cameras.back().position = uPosition;
        }
        daxControl::SetCameras(cameras);
    }

    static std::string UniqueName(const RefPtr<IKroMediaDevice>& pDevice) {
        char name[1024] = {};
        int32_t iLength = sizeof(name);
        return pDevice && pDevice->GetUniqueName(name, &iLength) == KRO_S_OK
                   ? std::string(name, static_cast<size_t>(iLength))
                   : "";
    }

    RefPtr<IKroMediaDeviceEnumerator> NewCameraList() {
        RefPtr<IKroMediaDeviceEnumerator> pList;
        EXPECT_OK(m_pEngine->CreateMediaDeviceEnumerator(KroMediaType_MainVideo, KroDeviceInOutType_Capture,
                                                         pList.Receive()));
        return pList;
    }

    /// A new object each time, which outlives its list.
    RefPtr<IKroMediaDevice> CameraAt(int32_t iIndex) {
        RefPtr<IKroMediaDevice> pDevice;
        EXPECT_OK(NewCameraList()->GetDevice(iIndex, pDevice.Receive()));
        return pDevice;
    }
};

}  // namespace kro::test
