// The video engine's process-wide life, settings and abilities. All of it may be called from any thread at any time.
#pragma once

#include "kro/KroCameraTypes.h"
#include "platform/video/DaxTypes.h"

namespace tolan {

KRO_PLATFORM_API KroResult TolanDaxInit(uint32_t dwReserved);
KRO_PLATFORM_API KroResult TolanDaxUninit();

KRO_PLATFORM_API KroResult TolanDaxSetDataDumpFlag(uint32_t uFlag);

/// Paths come as `uLength` bytes without a terminator; null is refused.
KRO_PLATFORM_API KroResult TolanDaxSetDataDumpPath(const char* pPath, uint32_t uLength);
KRO_PLATFORM_API KroResult TolanDaxSetClientLogPath(const char* pPath, uint32_t uLength);
KRO_PLATFORM_API KroResult TolanDaxSetFenraLibPath(const char* pPath, uint32_t uLength);
KRO_PLATFORM_API KroResult TolanDaxSetZRKDirPath(const char* pPath, uint32_t uLength);
/// Writes the path, and a terminator when there is room for one; fails when the path does not fit.
KRO_PLATFORM_API KroResult TolanDaxGetZRKDirPath(char* pBuffer, uint32_t uSize);

KRO_PLATFORM_API KroResult TolanDaxSetVideoFramework(uint32_t uFramework);
KRO_PLATFORM_API KroResult TolanDaxVideoCapFramework(kro::VideoCapFrameworkRecord* pRecord);
KRO_PLATFORM_API KroResult TolanDaxSetSystemBufferPool(bool bUse);
KRO_PLATFORM_API bool TolanDaxGetSystemBufferPool();
KRO_PLATFORM_API KroResult TolanDaxSetFenraSDKUnrecoverableErrorCallback(kro::KroUnrecoverableErrorCallback pCallback);

KRO_PLATFORM_API bool TolanDaxSupportGestureFilter();
KRO_PLATFORM_API bool TolanIsSupportRetouchFilter();
KRO_PLATFORM_API bool TolanDaxSupportMP4VBG();
/// Whether pictures can be received, or sent, with their orientation beside them instead of turned upright.
KRO_PLATFORM_API bool TolanDaxDeviceSupportCVORecv();
KRO_PLATFORM_API bool TolanDaxDeviceSupportCVOSend();
KRO_PLATFORM_API bool TolanDaxCheckHardwareAcceleratorSupportH264();
/// Which of the hardware decoders in that mask exist.
KRO_PLATFORM_API uint32_t TolanDaxCheckHardwareAcceleratorDecoderSupport(uint32_t uWanted);

}  // namespace tolan
