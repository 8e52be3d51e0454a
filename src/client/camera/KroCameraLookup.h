// From the host's cameras to the video engine's. These keep no state and run on any thread.
#pragma once

#include <string>
#include <string_view>

#include "kro/KroMediaDevice.h"
#include "platform/util/RefPtr.h"
#include "platform/video/DaxCapture.h"

namespace kro {

inline constexpr int32_t kMaxCameraNameLength = 1024;

/// Answers what the device does.
KroResult ReadUniqueName(IKroMediaDevice& device, std::string& name);

bool HasUniqueName(tolan::IDaxVideoCapDevice& camera, std::string_view name);

/// A phone that is attached to the computer. It is never offered to the host.
bool IsIOSCamera(tolan::IDaxVideoCapDevice& camera);

/// The engine's camera of that unique name, or null. Logs in the name of `pOperation`, a "Class::Method", and
/// `pCaller`.
RefPtr<tolan::IDaxVideoCapDevice> SearchDaxCamera(std::string_view name, const char* pOperation, const void* pCaller,
                                                  tolan::CapEnumeratorKind eKind = tolan::CapEnumerator_Cameras);
/// The same for a host's camera, which may be null.
RefPtr<tolan::IDaxVideoCapDevice> SearchDaxCamera(IKroMediaDevice* pDevice, const char* pOperation, const void* pCaller,
                                                  tolan::CapEnumeratorKind eKind = tolan::CapEnumerator_Cameras);

enum class CameraFallback { First, Last };

/// The first front camera, or else the fallback; KRO_E_CAMERA_NO_DEVICE for an empty list. `pCamera` stays null when no
/// camera can be obtained.
KroResult ChooseDefaultCamera(IKroMediaDeviceEnumerator& cameras, CameraFallback eFallback,
                              RefPtr<IKroMediaDevice>& pCamera);

}  // namespace kro
