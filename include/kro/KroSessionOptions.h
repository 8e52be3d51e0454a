#pragma once

#include <cstdint>

#include "kro/KroSessionRecords.h"

namespace kro {

/// The largest RTP or RTCP packet, in bytes: what one UDP datagram over IPv4 carries. KroSessionOption_MaxPacketSize
/// refuses more, and a host's receive buffer of this size holds any packet that the library sends.
inline constexpr uint32_t kKroMaxPacketSize = 65'507;

/// Ids for IKroMediaSession::SetOption and GetOption, each with the type of its value. A flag is one byte. The size
/// must be that of the type, unless it says "or larger". An option can only be set unless it says "get", and every
/// type of session takes it unless it names some; the others answer KRO_E_INVALIDARG. Getting an option that cannot
/// be got answers KRO_E_INVALIDARG too, but KRO_E_NOTIMPL for RTPFecInfo, RTPExtension, CodecPayloadTypeMap,
/// SecurityConfiguration, RTPExtensionEx, MaxFecOverhead and FecProbing. docs/backends.md says what the RTP library
/// makes of each.
enum KroSessionOption : uint32_t {
    KroSessionOption_EnableRTCP = 0,  ///< flag; set, get. Only remembered: RTCP is always on.
    /// KroSessionQosSwitch to set; get gives its enable byte alone. Off at first.
    KroSessionOption_EnableQOS = 1,
    KroSessionOption_PauseQOS = 2,               ///< KroSessionQosPause.
    KroSessionOption_RTPFecInfo = 3,             ///< KroSessionFecInfo.
    KroSessionOption_RTPExtension = 4,           ///< KroRTPExtensionInfo, for both directions.
    KroSessionOption_CodecPayloadTypeMap = 5,    ///< KroCodecPayloadTypeMap.
    KroSessionOption_SecurityConfiguration = 6,  ///< KroSecurityConfiguration.
    KroSessionOption_InitialBandwidth = 7,       ///< uint32_t, bytes per second; set, get.
    /// uint32_t, bytes, of which the low 16 bits count; set, get. For RTP and RTCP; 1200 at first. Those 16 bits must
    /// come to at most kKroMaxPacketSize, and leave room for the RTCP that names the session (64 bytes at first):
    /// else the call answers KRO_E_FAIL and the size stays.
    KroSessionOption_MaxPacketSize = 8,
    /// KroPacketizationMode; set, get. Setting answers what the last local track says to its new payload limit: a
    /// failure from an audio or gamestate track, although the mode is applied.
    KroSessionOption_PacketizationMode = 9,
    KroSessionOption_MaxBandwidth = 10,  ///< uint32_t, bytes per second.
    /// flag: exactly 1 lets local tracks hear of the send queue. On at first.
    KroSessionOption_EnableSendingFilterFeedback = 11,
    KroSessionOption_RTPExtensionEx = 12,             ///< KroRTPExtensionInfo, for the directions it names.
    KroSessionOption_EnableVartoSCR = 13,             ///< flag; set, get.
    KroSessionOption_SetQosLabel = 14,                ///< Any bytes; takes effect when QoS is next enabled.
    KroSessionOption_MaxRTPPayloadSize = 15,          ///< uint32_t, bytes; get only.
    KroSessionOption_MaxFecOverhead = 16,             ///< uint32_t, percent.
    KroSessionOption_FecProbing = 17,                 ///< flag.
    KroSessionOption_DynamicFecLevelScheme = 18,      ///< uint32_t; set, get (or larger).
    KroSessionOption_SetQosPriority = 19,             ///< int8_t; takes effect when QoS is next enabled.
    KroSessionOption_StreamBandwidth = 20,            ///< KroSessionStreamBandwidth.
    KroSessionOption_MaxSendingDelay = 21,            ///< uint32_t, milliseconds.
    KroSessionOption_FeatureToggles = 22,             ///< KroSessionFeatureToggles or larger; set, get.
    KroSessionOption_RecordLossData = 23,             ///< flag; set, get.
    KroSessionOption_SessionFlag = 24,                ///< flag or larger.
    KroSessionOption_MutedStatus = 25,                ///< flag.
    KroSessionOption_VartoSCRVersion = 26,            ///< uint8_t.
    KroSessionOption_SharingOverVideoPipeline = 27,   ///< flag.
    KroSessionOption_TransportUpdated = 28,           ///< uint32_t.
    KroSessionOption_EnableMSync = 29,                ///< flag or larger.
    KroSessionOption_DisableResponseMSync = 30,       ///< flag or larger.
    KroSessionOption_EnableFIR = 31,                  ///< flag or larger.
    KroSessionOption_EnablePLI = 32,                  ///< flag or larger.
    KroSessionOption_CodecPayloadTypeMap_Ext = 2000,  ///< KroCodecPayloadTypeMapEx.
    KroSessionOption_CodecPayloadTypeMap_Vid = 2001,  ///< KroSequence<KroCodecPayloadTypeMapEx>.
    KroSessionOption_OrvaRtxInfo = 2002,              ///< KroOrvaRtxInfo.
    KroSessionOption_EnableRTCPXR = 2003,             ///< KroRTCPXRSwitches.
    KroSessionOption_Enable_TMMBR = 2004,             ///< flag.
    KroSessionOption_Enable_Sending_CSRC = 2005,      ///< flag.
    /// flag or larger. Answers 0 even when refused.
    KroSessionOption_Enable_FEC = 2006,
    KroSessionOption_EnableRTXLongDelayTolerantOptmization = 2007,  ///< flag.
    KroSessionOption_UseOneSendingSSRC = 2008,                      ///< flag or larger.
    KroSessionOption_EnableBandwidthRollback = 2009,                ///< flag or larger.
    KroSessionOption_SetUseEpoch = 2010,                            ///< uint64_t or larger.
    KroSessionOption_UpdateEpochKey = 2011,                         ///< KroEpochKeyInfo or larger.
    KroSessionOption_InitSframe = 2012,                             ///< KroSframeInfo or larger.
    KroSessionOption_PurgeKeyBefore = 2013,                         ///< uint64_t (an epoch) or larger.
    KroSessionOption_Enable_FECForRTX = 2014,                       ///< flag or larger.
    /// flag or larger. Answers 0 even when refused.
    KroSessionOption_Enable_RTXForFEC = 2015,
    KroSessionOption_Transport_Reconnected = 2016,    ///< flag; reports a reconnection whatever its value.
    KroSessionOption_Enable_HybridResilience = 2017,  ///< flag or larger.
    KroSessionOption_EnableMultiSSRCforSRTP = 2018,   ///< flag or larger.
    KroSessionOption_EnableAsmRsm = 2019,             ///< flag.
    KroSessionOption_EnableRtpPaddingToProbe = 2020,  ///< flag or larger.
    KroSessionOption_RTP_ShareType = 2021,            ///< KroRTPShareType or larger.
    /// flag; audio and audio slide sessions only. Answers 0 even when refused.
    KroSessionOption_EnableAudioDynamicFec = 2022,
    KroSessionOption_EnableOrvaFreshAPI = 2023,      ///< flag.
    KroSessionOption_SessionBuffer = 2024,           ///< KroSessionBufferInfo or larger.
    KroSessionOption_CleanOverlappedStreams = 2025,  ///< flag or larger.
    KroSessionOption_UsingPellit = 2026,             ///< flag or larger.
    /// KroDREDRecommendation; audio and audio slide sessions only.
    KroSessionOption_EnableOrvaDREDRecommendation = 2027,
};

}  // namespace kro
