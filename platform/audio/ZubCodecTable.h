// The codec vocabulary that the client and the audio engine share.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

/// The payload types by which the audio engine names its codecs.
enum ZubPayloadType : int32_t {
    ZubPayloadType_None = -1,
    ZubPayloadType_PCMU = 0,
    ZubPayloadType_PCMA = 8,
    ZubPayloadType_G722 = 9,
    ZubPayloadType_ComfortNoise = 13,
    ZubPayloadType_G729 = 18,
    ZubPayloadType_Opus = 101,
    ZubPayloadType_iLBC = 102,
    ZubPayloadType_G7221_24 = 103,
    ZubPayloadType_G7221_32 = 104,
    ZubPayloadType_PellitHP = 105,
    ZubPayloadType_PellitULP = 106,
    ZubPayloadType_Redundancy = 113,
};

/// The constant part of a kro::AudioCodecEntry. Every codec is mono; the texts are NUL-terminated.
struct AudioCodecRow {
    ZubPayloadType ePayloadType;
    std::string_view internalName;
    std::string_view encodingName;
    int32_t iClockRate;
    int32_t iSamplesPerFrame;
    int32_t iBitrate;
};

/// The audio engine's codec list, in its order.
inline constexpr std::array<AudioCodecRow, 12> AudioCodecTable = {{
    {ZubPayloadType_PCMU, "ZUBAE_G711_ULAW", "PCMU", 8000, 160, 64000},
    {ZubPayloadType_PCMA, "ZUBAE_G711_ALAW", "PCMA", 8000, 160, 64000},
    {ZubPayloadType_G722, "ZUBAE_G722", "ITU_G722", 8000, 160, 64000},
    {ZubPayloadType_iLBC, "ZUBAE_iLBC", "iLBC", 8000, 240, 13300},
    {ZubPayloadType_Opus, "ZUBAE_OPUS", "OPUS", 48000, 960, 60000},
    {ZubPayloadType_ComfortNoise, "WebRTC_CNG_RFC3389", "CN", 8000, 240, 32000},
    {ZubPayloadType_Redundancy, "WebRTC_Redundancy", "red", 8000, 0, 2000},
    {ZubPayloadType_G729, "ZUBAE_G729_AB", "ITU_G729", 8000, 160, 8000},
    {ZubPayloadType_G7221_24, "ZUBAE_G7221_24Kbps", "ITU_G722.1", 16000, 320, 24000},
    {ZubPayloadType_G7221_32, "ZUBAE_G7221_32Kbps", "ITU_G722.1", 16000, 320, 32000},
    {ZubPayloadType_PellitHP, "ZUBAE_PELLIT_HP", "PELLIT_HP", 48000, 960, 6000},
    {ZubPayloadType_PellitULP, "ZUBAE_PELLIT_ULP", "PELLIT_ULP", 48000, 960, 6000},
}};

/// Index of the codec that a channel sends with until it is given one.
inline constexpr int32_t kZubDefaultCodecIndex = 4;
static_assert(AudioCodecTable[kZubDefaultCodecIndex].ePayloadType == ZubPayloadType_Opus);
