/*
 * Translates an error code of the audio engine into the codes a host gets, which can differ
 * between microphones and speakers. DescribeDeviceError takes the flow from the device, finds the
 * row of kErrorRows for the code and lets that row replace the error code and, where it has one,
 * the raw code. The table is constant and nothing else is kept, so calls do not depend on each
 * other.
 */
#include "audio_device/KroAudioDeviceErrorMap.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/audio/ZubTypes.h"

namespace kro {
namespace {

struct ErrorRow {
    ZubResult engineCode;
    // Serves capture, sharing and unknown flows, and playback where playbackCode is empty.
    KroResult code;
    std::optional<KroResult> playbackCode;  ///< Where a speaker has a code of its own.
    std::optional<uint32_t> rawCode;        ///< Replaces the audio engine's raw code.
};

// Hosts match these numbers, the uneven steps of the last rows included. A code has a name where the library itself
// knows what it means; codes that are not listed pass unchanged.
constexpr ErrorRow kErrorRows[] = {
    {0x46014109, 0x4601411B, 0x4601411C, 0x46014109},
    {0x46014193, 0x4601411B, 0x4601411C, 0x46014109},
    {0x46014126, 0x46014121, 0x46014122},
    {ZUB_E_PLAYBACK_VOLUME, KRO_E_AUDIO_PLAYBACK_VOLUME},
    {ZUB_E_CAPTURE_VOLUME, KRO_E_AUDIO_CAPTURE_VOLUME},
    {ZUB_E_INVALID_PARAMETER, KRO_E_AUDIO_START_CAPTURE, KRO_E_AUDIO_START_PLAYBACK},
    {0x46014150, KRO_E_AUDIO_START_CAPTURE, KRO_E_AUDIO_START_PLAYBACK},
    {0x46014158, KRO_E_AUDIO_START_CAPTURE, KRO_E_AUDIO_START_PLAYBACK},
    {0x46014165, KRO_E_AUDIO_START_CAPTURE, KRO_E_AUDIO_START_PLAYBACK},
    {0x46014173, KRO_E_AUDIO_START_CAPTURE, KRO_E_AUDIO_START_PLAYBACK},
    {0x46014184, KRO_E_AUDIO_START_CAPTURE, KRO_E_AUDIO_START_PLAYBACK},
    {ZUB_E_DEVICE_IN_USE, KRO_E_AUDIO_CAPTURE_IN_USE, KRO_E_AUDIO_PLAYBACK_IN_USE, KRO_E_AUDIO_DEVICE_IN_USE},
    {ZUB_E_DEVICE_ACCESS_DENIED, KRO_E_AUDIO_ACCESS_DENIED},
    {0x46014183, KRO_E_AUDIO_ACCESS_DENIED},
    {0x46014164, 0x46014113, 0x46014114},
    {0x46014182, 0x46014113, 0x46014114},
    {0x46014166, 0x46014115, 0x46014116},
    {ZUB_E_DEVICE_BLOCKED, KRO_E_AUDIO_CAPTURE_BLOCKED, KRO_E_AUDIO_PLAYBACK_BLOCKED},
    {0x46014170, 0x46014107, 0x46014108},
    {0x46014175, 0x46014107, 0x46014108},
    {0x46014176, 0x46014107, 0x46014108},
    {0x46014179, 0x46014107, 0x46014108},
    {0x46014180, 0x46014204},
    {0x46014192, 0x46014204},
    {0x46014185, 0x4601411E},
    {0x46014189, 0x46054104},
    {0x46014190, 0x4601411F},
    {0x46014191, 0x46014140},
    {0x46019108, 0x46014205},
    {0x46019109, 0x46014206},
    {0x46019110, 0x46014207},
    {0x46019111, 0x46014208},
    {0x46019112, 0x46014209},
    {0x46019113, 0x46014210},
};

// Both sharing flows fold into one type, and a flow without a case becomes Unknown instead of an
// error.
KroAudioFlowType FlowTypeOf(int32_t eFlow) {
    switch (eFlow) {
        case ZubFlow_Capture:
            return KroAudioFlowType_Capture;
        case ZubFlow_Playback:
            return KroAudioFlowType_Playback;
        case ZubFlow_Sharing:
        case ZubFlow_SharingLoopback:
            return KroAudioFlowType_Sharing;
        default:
            return KroAudioFlowType_Unknown;
    }
}

}  // namespace

// A null pDevice is allowed and gives the unknown flow. uSubErrorCode keeps the engine's code even
// when a row replaces uErrorCode, so the number that came in is not lost.
KroAudioDeviceErrorInfo DescribeDeviceError(const AudioDeviceDescriptor* pDevice, uint32_t uCode, uint32_t uRawCode,
                                            uint32_t uExtraCode) {
    KroAudioDeviceErrorInfo info{.iFlowType = pDevice ? FlowTypeOf(pDevice->flow) : KroAudioFlowType_Unknown,
                                 .uErrorCode = uCode,
                                 .uSubErrorCode = uCode,
                                 .uRawErrorCode = uRawCode,
                                 .uExtraCode = uExtraCode};
    // The search stops at the first match, so a second row for the same engine code would have no
    // effect.
    const ErrorRow* pRow = std::ranges::find(kErrorRows, uCode, &ErrorRow::engineCode);
    if (pRow != std::end(kErrorRows)) {
        // For 0x46014126 a speaker gets 0x46014122 and any other flow 0x46014121. The row of
        // 0x46014180 has no playback code, so a speaker gets 0x46014204 like the rest.
        info.uErrorCode =
            info.iFlowType == KroAudioFlowType_Playback ? pRow->playbackCode.value_or(pRow->code) : pRow->code;
        info.uRawErrorCode = pRow->rawCode.value_or(uRawCode);
    }
    return info;
}

}  // namespace kro
