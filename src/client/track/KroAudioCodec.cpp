#include "track/KroAudioCodec.h"

#include <optional>

#include "core/KroTrace.h"
#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubCodecTable.h"

namespace kro {
namespace {

constexpr uint32_t kDefaultFrameSizeMs = 20;

constexpr struct {
    ZubPayloadType ePayloadType;
    KroCodecType eCodecType;
} kCodecTypes[] = {
    {ZubPayloadType_PCMU, KroCodecType_G711_ULAW},      {ZubPayloadType_PCMA, KroCodecType_G711_ALAW},
    {ZubPayloadType_iLBC, KroCodecType_iLBC},           {ZubPayloadType_Opus, KroCodecType_OPUS},
    {ZubPayloadType_G722, KroCodecType_G722},           {ZubPayloadType_ComfortNoise, KroCodecType_CNG},
    {ZubPayloadType_G729, KroCodecType_G729},           {ZubPayloadType_G7221_24, KroCodecType_G7221_24},
    {ZubPayloadType_G7221_32, KroCodecType_G7221_32},   {ZubPayloadType_PellitHP, KroCodecType_PELLIT_HP},
    {ZubPayloadType_PellitULP, KroCodecType_PELLIT_LP},
};

uint32_t DefaultBandwidth(KroCodecType eCodecType) {
    switch (eCodecType) {
        case KroCodecType_G729:
            return 8000;
        case KroCodecType_G7221_24:
            return 24000;
        case KroCodecType_G7221_32:
            return 32000;
        default:
            return 25000;
    }
}

std::optional<AudioCodecRecord> ToRecord(const AudioCodecEntry& entry) {
    const KroCodecType eCodecType = AudioCodecTypeOfPayload(entry.iPayloadType);
    const bool bNameFits =
        entry.szEncodingName && entry.iEncodingNameLength >= 0 && entry.iEncodingNameLength < kAudioCodecNameCapacity;
    if (eCodecType == KroCodecType_Unknown || !bNameFits) {
        return std::nullopt;
    }
    return AudioCodecRecord{
        .descriptor = {eCodecType, entry.szEncodingName, static_cast<uint32_t>(entry.iEncodingNameLength),
                       static_cast<uint32_t>(entry.iPayloadType), static_cast<uint32_t>(entry.iClockRate)},
        .uSamplesPerFrame = static_cast<uint32_t>(entry.iSamplesPerFrame),
        .uChannels = static_cast<uint32_t>(entry.iChannels),
        .uBitrate = static_cast<uint32_t>(entry.iBitrate),
    };
}

}  // namespace

CKroAudioCodec::CKroAudioCodec(const AudioCodecRecord& record)
    : CKroCodec(KroMediaType_MainAudio, record.descriptor),
      m_record(record),
      m_uBandwidth(DefaultBandwidth(record.descriptor.eCodecType)) {
    KRO_DETAIL_THIS("CKroAudioCodec::CKroAudioCodec() begin");
    KRO_DETAIL_THIS("CKroAudioCodec::CKroAudioCodec() end, , eCodecType = "
                    << Descriptor().eCodecType << ", uPayload = " << Descriptor().uPayloadType
                    << ", uClockRate = " << Descriptor().uClockRate);
}

CKroAudioCodec::~CKroAudioCodec() {
    KRO_DETAIL_THIS("CKroAudioCodec::~CKroAudioCodec() end, eCodecType = " << Descriptor().eCodecType);
}

KroResult CKroAudioCodec::SetCodecBandwidth(uint32_t uBitsPerSecond) {
    KRO_INFO_THIS("CKroAudioCodec::SetCodecBandwidth() bps = " << uBitsPerSecond);
    m_uBandwidth = uBitsPerSecond;
    return KRO_S_OK;
}

KroResult CKroAudioCodec::GetCodecBandwidth(uint32_t* pBitsPerSecond) {
    KRO_DETAIL_THIS("CKroAudioCodec::GetCodecBandwidth() bps = " << m_uBandwidth);
    return WriteOut(pBitsPerSecond, m_uBandwidth);
}

KroResult CKroAudioCodec::SetEncodeFrameSize(uint32_t uFrameSize) {
    KRO_INFO_THIS("CKroAudioCodec::SetEncodeFrameSize() frame_size = " << uFrameSize);
    m_record.uSamplesPerFrame = uFrameSize;
    return KRO_S_OK;
}

KroResult CKroAudioCodec::GetEncodeFrameSize(uint32_t* pFrameSize) {
    const uint32_t uFrameSize = m_record.uSamplesPerFrame != 0 ? m_record.uSamplesPerFrame : kDefaultFrameSizeMs;
    KRO_INFO_THIS("CKroAudioCodec::GetEncodeFrameSize() frame_size = " << uFrameSize);
    return WriteOut(pFrameSize, uFrameSize);
}

KroResult CKroAudioCodec::GetCodecVersion(uint8_t* pVersion) {
    return WriteOut(pVersion, m_uVersion);
}

KroResult CKroAudioCodec::SetCodecVersion(uint8_t uVersion) {
    KRO_INFO_THIS("CKroAudioCodec::SetCodecVersion() version = " << uVersion);
    m_uVersion = uVersion;
    return KRO_S_OK;
}

KroCodecType AudioCodecTypeOfPayload(int32_t iPayloadType) {
    for (const auto& row : kCodecTypes) {
        if (row.ePayloadType == iPayloadType) {
            return row.eCodecType;
        }
    }
    return KroCodecType_Unknown;
}

int32_t PayloadTypeOfAudioCodec(KroCodecType eCodecType) {
    for (const auto& row : kCodecTypes) {
        if (row.eCodecType == eCodecType) {
            return row.ePayloadType;
        }
    }
    return ZubPayloadType_None;
}

KroCodecType StatisticsCodecType(int32_t iPayloadType) {
    return iPayloadType == ZubPayloadType_ComfortNoise ? KroCodecType_Unknown : AudioCodecTypeOfPayload(iPayloadType);
}

std::vector<RefPtr<CKroAudioCodec>> ListAudioCodecs(IZubAudioEngine& audioEngine) {
    std::vector<RefPtr<CKroAudioCodec>> codecs;
    const int32_t iCount = audioEngine.GetNumOfCodecs();
    for (int32_t i = 0; i < iCount; ++i) {
        AudioCodecEntry entry;
        const auto record = audioEngine.GetCodecByIndex(i, &entry) != ZUB_E_NO_CODEC ? ToRecord(entry) : std::nullopt;
        if (RefPtr<CKroAudioCodec> pCodec = record ? MakeRef<CKroAudioCodec>(*record) : nullptr) {
            codecs.push_back(std::move(pCodec));
        }
    }
    return codecs;
}

}  // namespace kro
