#pragma once

#include <vector>

#include "track/KroCodec.h"

class IZubAudioEngine;

namespace kro {

/// The room for an audio codec's name and its terminator.
inline constexpr int32_t kAudioCodecNameCapacity = 1024;

/// What an audio codec is built from.
struct AudioCodecRecord {
    CodecDescriptor descriptor;  ///< The name is the audio engine's static text.
    uint32_t uSamplesPerFrame = 0;
    uint32_t uChannels = 0;
    uint32_t uBitrate = 0;
};

/// Has no lock: its settings are used by one thread at a time.
class CKroAudioCodec final : public CKroCodec<IKroAudioCodec> {
public:
    explicit CKroAudioCodec(const AudioCodecRecord& record);
    ~CKroAudioCodec() override;

    KroResult SetCodecBandwidth(uint32_t uBitsPerSecond) override;
    KroResult GetCodecBandwidth(uint32_t* pBitsPerSecond) override;
    KroResult SetEncodeFrameSize(uint32_t uFrameSize) override;
    KroResult GetEncodeFrameSize(uint32_t* pFrameSize) override;
    KroResult GetCodecVersion(uint8_t* pVersion) override;
    KroResult SetCodecVersion(uint8_t uVersion) override;

    const AudioCodecRecord& Record() const { return m_record; }

private:
    AudioCodecRecord m_record;
    uint32_t m_uBandwidth;
    uint8_t m_uVersion = 0;
};

/// The codec type of one of the audio engine's payload types; KroCodecType_Unknown when it has none.
KroCodecType AudioCodecTypeOfPayload(int32_t iPayloadType);
/// The reverse; ZubPayloadType_None when the codec type has no payload type.
int32_t PayloadTypeOfAudioCodec(KroCodecType eCodecType);
/// AudioCodecTypeOfPayload for statistics, in which comfort noise counts as no codec.
KroCodecType StatisticsCodecType(int32_t iPayloadType);

/// The kind of statistics entity that the audio of such a session reports to.
constexpr KroMediaType AudioStatisticsKind(KroSessionType eSessionType) {
    return eSessionType == KroSessionType_Audio        ? KroMediaType_MainAudio
           : eSessionType == KroSessionType_AudioSlide ? KroMediaType_ContentAudio
                                                       : KroMediaType_Unknown;
}

/// New objects for the audio engine's codecs, in its order, leaving out those that the library has no codec type for.
std::vector<RefPtr<CKroAudioCodec>> ListAudioCodecs(IZubAudioEngine& audioEngine);

}  // namespace kro
