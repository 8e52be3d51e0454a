// The values of those session options that take a record. Memory that a record points to is read during the call only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kro/KroRTPTypes.h"
#include "kro/KroTypes.h"

namespace kro {

/// A run of the host's elements. A reversed pair, a null `pFirst` with a `pLast`, or a span that is no whole number
/// of elements is refused with KRO_E_INVALIDARG.
template <class T>
struct KroSequence {
    const T* pFirst;
    const T* pLast;          ///< One past the last element.
    const T* pEndOfStorage;  ///< Not read.
};

/// How a video frame is cut into packets (RFC 6184).
enum KroPacketizationMode : uint32_t {
    KroPacketizationMode_SingleUnit = 0,  ///< One unit per packet: the encoder must keep to the payload limit.
    KroPacketizationMode_Fragmented = 1,  ///< Large units are fragmented.
};

/// Which side's measurements drive the congestion control.
enum KroQosMode : uint32_t {
    KroQosMode_SenderBased = 1,
    KroQosMode_ReceiverBased = 2,
    KroQosMode_Both = 3,  ///< Also stands for every unknown value.
};

/// Value of KroSessionOption_EnableQOS.
struct KroSessionQosSwitch {
    KroQosMode eMode;
    uint8_t bEnable;      ///< Exactly 1 enables; any other value disables.
    uint8_t bUseOrva;     ///< See KroOrvaStatistics.
    uint8_t bSecondFlag;  ///< For the RTP library.
    uint8_t bThirdFlag;   ///< For the RTP library.
};
static_assert(sizeof(KroSessionQosSwitch) == 8);

/// Value of KroSessionOption_PauseQOS.
struct KroSessionQosPause {
    KroQosMode eMode;
    uint8_t bPause;  ///< 0 resumes.
    uint8_t reserved[3];
};
static_assert(sizeof(KroSessionQosPause) == 8);

/// One side's forward error correction.
struct KroSessionFecHalf {
    uint8_t uVersion;
    uint8_t uPayloadType;
    uint8_t reserved1[10];
    uint32_t fecType;  ///< 0 is none.
    uint8_t uMaxSourcePackets;
    uint8_t uMaxTotalPackets;
    uint8_t reserved2[2];
    uint32_t uWindowMs;
    uint8_t bMultiSSRC;
    uint8_t reserved3[3];
    uint32_t uClockRate;
    KroSequence<uint32_t> ssrcs;
};
static_assert(sizeof(KroSessionFecHalf) == 56 && offsetof(KroSessionFecHalf, fecType) == 12 &&
              offsetof(KroSessionFecHalf, uWindowMs) == 20 && offsetof(KroSessionFecHalf, ssrcs) == 32);

/// Value of KroSessionOption_RTPFecInfo.
struct KroSessionFecInfo {
    KroSessionFecHalf local;
    KroSessionFecHalf remote;
};
static_assert(sizeof(KroSessionFecInfo) == 112);

/// Value of KroSessionOption_RTPExtension and KroSessionOption_RTPExtensionEx.
struct KroRTPExtensionInfo {
    const char* sExtURI;
    uint8_t uExtID;
    uint8_t reserved[3];
    uint32_t uDir;  ///< KroStreamDirection bits; read by KroSessionOption_RTPExtensionEx only.
};
static_assert(sizeof(KroRTPExtensionInfo) == 16);

/// Value of KroSessionOption_CodecPayloadTypeMap: the RTP payload type of a codec, in both directions.
struct KroCodecPayloadTypeMap {
    KroCodecType eCodecType;
    uint8_t uPayloadType;
    uint8_t reserved[3];
    uint32_t uClockRate;  ///< Hz.
};
static_assert(sizeof(KroCodecPayloadTypeMap) == 12);

/// Value of KroSessionOption_CodecPayloadTypeMap_Ext, and element of KroSessionOption_CodecPayloadTypeMap_Vid.
struct KroCodecPayloadTypeMapEx {
    KroCodecPayloadTypeMap map;
    KroStreamDirection nDir;
};
static_assert(sizeof(KroCodecPayloadTypeMapEx) == 16);

/// The packets that a KroSecurityConfiguration is for.
enum KroSecurityDirection : uint32_t {
    KroSecurityDirection_Outbound = 0,
    KroSecurityDirection_Inbound = 1,  ///< Also stands for every other value.
};

/// Encrypted key transport (RFC 8870).
struct KroEKTConfiguration {
    uint32_t eCipher;
    uint32_t reserved1;
    const uint8_t* pKey;
    uint32_t uKeyLength;
    uint16_t uSPI;
    uint16_t reserved2;
};
static_assert(sizeof(KroEKTConfiguration) == 24);

/// Value of KroSessionOption_SecurityConfiguration. The session neither keeps nor logs a key.
struct KroSecurityConfiguration {
    KroSecurityDirection eSecurityDirection;
    uint32_t eCryptoSuiteType;  ///< 0 is none.
    const uint8_t* pPrimaryKeySalt;
    uint32_t uPrimaryKeySaltLength;
    uint32_t eRTPSecurityService;   ///< 0 is none.
    uint32_t eRTCPSecurityService;  ///< 0 is none.
    uint32_t eFECOrder;
    const KroEKTConfiguration* pEKTConfiguration;  ///< May be null.
    uint8_t bOnlyCryptRTP;
    uint8_t reserved[3];
    uint32_t uKeyIndex;
};
static_assert(sizeof(KroSecurityConfiguration) == 48 && offsetof(KroSecurityConfiguration, pEKTConfiguration) == 32);

/// Value of KroSessionOption_StreamBandwidth.
struct KroSessionStreamBandwidth {
    /// The share of one track.
    struct Stream {
        uint32_t uLabel;
        uint32_t uBandwidth;  ///< Bytes per second.
    };
    uint32_t uCount;  ///< Entries used in `streams`.
    uint32_t reserved;
    Stream streams[20];
};
static_assert(sizeof(KroSessionStreamBandwidth) == 168);

/// Value of KroSessionOption_FeatureToggles.
struct KroSessionFeatureToggles {
    uint32_t uFlags;  ///< One bit per feature of the RTP library.
};

/// Value of KroSessionOption_OrvaRtxInfo: retransmission.
struct KroOrvaRtxInfo {
    uint8_t version;
    uint8_t payloadType;
    uint8_t srtpRTXOrder;  ///< A flag.
    uint8_t reserved1;
    uint32_t maxBufTimeInMs;
    uint32_t reserved2;
    KroStreamDirection eStreamDirection;
};
static_assert(sizeof(KroOrvaRtxInfo) == 16);

/// Value of KroSessionOption_EnableRTCPXR: flags for the report blocks of RFC 3611.
struct KroRTCPXRSwitches {
    uint8_t rcvr_rtt;
    uint8_t voip_metrics;
};

/// Value of KroSessionOption_UpdateEpochKey. The session logs only `epochId`.
struct KroEpochKeyInfo {
    uint64_t epochId;
    const uint8_t* pKey;
    uint32_t uKeyLength;
    uint8_t uEpochBits;
    uint8_t reserved1[3];
    uint32_t uSenderId;
    uint16_t uCipherSuite;
    uint16_t reserved2;
};
static_assert(sizeof(KroEpochKeyInfo) == 32 && offsetof(KroEpochKeyInfo, uSenderId) == 24);

/// Value of KroSessionOption_InitSframe: end-to-end frame encryption.
struct KroSframeInfo {
    uint16_t cipherSuite;  ///< 0 is none.
    uint16_t epochBits;
};

/// Value of KroSessionOption_RTP_ShareType.
struct KroRTPShareType {
    uint8_t type;
    uint8_t annotation;
};

/// Value of KroSessionOption_SessionBuffer: bytes for the RTP library.
struct KroSessionBufferInfo {
    uint32_t reserved1[2];
    const uint8_t* pData;
    uint32_t uLength;
    uint32_t reserved2;
};
static_assert(sizeof(KroSessionBufferInfo) == 24);

/// Value of KroSessionOption_EnableOrvaDREDRecommendation.
struct KroDREDRecommendation {
    uint8_t bEnable;
    uint8_t uTuning[15];  ///< For the RTP library.
};
static_assert(sizeof(KroDREDRecommendation) == 16);

}  // namespace kro
