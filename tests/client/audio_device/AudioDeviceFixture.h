#pragma once

#include <string>
#include <vector>

#include "backends/audio/ZubControl.h"
#include "backends/util/YqControl.h"
#include "kro/KroAudioDeviceControl.h"
#include "support/Engine.h"
#include "support/Recorder.h"

namespace kro::test {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

inline constexpr KroDeviceInOutType kIn = KroDeviceInOutType_Capture;
inline constexpr KroDeviceInOutType kOut = KroDeviceInOutType_Playback;
inline constexpr KroAudioRawFormat kMono48k{KroAudioRawType_PCM, 1, 48000, 16};

/// The places of the stock devices in an enumerator; a plugged one comes after them.
enum DeviceIndex { kBuiltIn, kUsb, kBluetooth, kPlugged };

inline std::string ReadText(const RefPtr<IKroMediaDevice>& pDevice,
                            KroResult (IKroMediaDevice::*pGetter)(char*, int32_t*) = &IKroMediaDevice::GetUniqueName) {
    std::string text(1024, 'x');
    int32_t iLen = 1024;
    EXPECT_OK((*pDevice.*pGetter)(text.data(), &iLen));
    return text.substr(0, static_cast<size_t>(iLen));
}

/// An engine over the stock devices, on a clock that only the test moves.
class AudioDeviceFixture : private zubControl::ScopedReset, private yqControl::FrozenClock, public EngineTest {
protected:
    /// What a factory of the engine, whose first argument is the out-pointer, hands out.
    template <typename T, typename... Params, typename... Args>
    RefPtr<T> Create(KroResult (IKroMediaEngine::*pFactory)(T**, Params...), Args... args) {
        RefPtr<T> pObject;
        EXPECT_OK((*m_pEngine.*pFactory)(pObject.Receive(), args...));
        return pObject;
    }

    RefPtr<IKroMediaDeviceEnumerator> Enumerator(KroDeviceInOutType eType,
                                                 KroMediaType eMedia = KroMediaType_MainAudio) {
        RefPtr<IKroMediaDeviceEnumerator> pEnumerator;
        EXPECT_OK(m_pEngine->CreateMediaDeviceEnumerator(eMedia, eType, pEnumerator.Receive()));
        return pEnumerator;
    }

    RefPtr<IKroMediaDevice> Device(KroDeviceInOutType eType, int32_t iIndex = kBuiltIn,
                                   KroMediaType eMedia = KroMediaType_MainAudio) {
        RefPtr<IKroMediaDevice> pDevice;
        EXPECT_OK(Enumerator(eType, eMedia)->GetDevice(iIndex, pDevice.Receive()));
        return pDevice;
    }

    RefPtr<IKroMediaDevice> Camera() { return Device(kIn, 0, KroMediaType_MainVideo); }

    static size_t OpenDevices() { return zubControl::GetAttachments(kCallId).uOpenDevices; }

    CYqProbe m_probe;
};

}  // namespace kro::test
