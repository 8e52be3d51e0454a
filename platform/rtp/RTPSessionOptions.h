// The settings of a session client. Every record, URI and label is copied during the call. A flag is the host's byte:
// any value but 0 means on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kro/KroResult.h"
#include "kro/KroSessionRecords.h"

namespace nasp {

// Named here only as a pointer target. The definition is in RTPSessionSinks.h, which this header
// therefore need not include.
class IMediaSessionFilter;

// The fixed 32-bit base type is part of the layout of QosParams and NASPSessionParams, whose sizes
// are asserted. The numbers are explicit, so a new kind must not renumber the others.
enum class SessionType : uint32_t {
    Application = 0,
    Audio = 1,
    AudioSlide = 2,
    Video = 3,
    ScreenShare = 4,
    Gamestate = 5
};

struct QosParams {
    // The record is copied but the filter is not part of it, so the filter has to stay alive until
    // DisableQoS has returned.
    IMediaSessionFilter* pFilter;
    uint64_t reserved1;
    int8_t primaryPriority;
    // Fills bytes 17 to 31 behind the one-byte priority, which puts pLabel at 32 without hidden
    // padding.
    uint8_t reserved2[15];
    const char* pLabel;
    uint32_t uLabelLength;
    uint8_t bNonAudio;
    // Fills bytes 45 to 59, so that eMode lands on 60.
    uint8_t reserved3[15];
    kro::KroQosMode eMode;
    uint8_t bUseOrva;
    uint8_t bSecondFlag;
    uint8_t reserved4[2];
    SessionType eSessionType;
    uint32_t uCallId;
    uint8_t bThirdFlag;
    uint8_t reserved5[3];
};
// These offsets need 8-byte pointers: pLabel takes 32 to 39, uLabelLength 40 to 43 and bNonAudio
// 44. A build with 4-byte pointers stops here.
static_assert(sizeof(QosParams) == 80 && offsetof(QosParams, pLabel) == 32 && offsetof(QosParams, eMode) == 60 &&
              offsetof(QosParams, bThirdFlag) == 76);

/// Named as in kro::KroSessionFecHalf.
struct FecInfo {
    uint8_t uVersion;
    uint8_t uPayloadType;
    uint32_t fecType;
    uint8_t uMaxSourcePackets;
    uint8_t uMaxTotalPackets;
    uint8_t bMultiSSRC;
    uint32_t uWindowMs;
    uint32_t uClockRate;
    // Owns heap memory, so the record must be copied member by member and never with memcpy. It is
    // also why this record, unlike its neighbours, has no asserted size.
    std::vector<uint32_t> ssrcs;
};

/// Named as in kro::KroSecurityConfiguration.
struct SecurityConfiguration {
    uint32_t eCryptoSuiteType;
    // Names the four bytes that alignment puts before the pointer at offset 8.
    uint32_t reserved1;
    const uint8_t* pPrimaryKeySalt;
    uint32_t uPrimaryKeySaltLength;
    uint32_t eRTPSecurityService;
    uint32_t eRTCPSecurityService;
    uint32_t eFECOrder;
    const kro::KroEKTConfiguration* pEKTConfiguration;
    uint8_t bOnlyCryptRTP;
    uint8_t reserved2[3];
    uint32_t uKeyIndex;
};
// Two 8-byte pointers are counted in: the last field, uKeyIndex, starts at 44 and ends at 48. With
// 4-byte pointers the size would be 40.
static_assert(sizeof(SecurityConfiguration) == 48);

struct RtxInfo {
    uint8_t version;
    uint8_t payloadType;
    uint8_t reserved[2];
    uint32_t srtpRTXOrder;  ///< 0 or 1.
    uint32_t maxBufTimeInMs;
};
// No pointers here, so the size is the same on 32-bit and 64-bit targets: 4 bytes of small fields
// and two words.
static_assert(sizeof(RtxInfo) == 12);

// The numbers have gaps, so a new option needs an explicit value of its own.
enum class StreamOption : uint32_t { SharingOverVideoPipeline = 5, TransportUpdated = 6, RTXLongDelayTolerant = 10 };

/// The label with which SetStreamOption reaches every stream.
inline constexpr uint32_t kAllStreams = 0xFFFFFFFF;

/// Congestion control.
class IRTPSessionQos {
public:
    // Opens the span in which the filter and the network status observer may be called; DisableQoS
    // closes it.
    virtual kro::KroResult EnableQoS(const QosParams* pParams) = 0;
    /// Returns only when no call into the network status observer or the filter is in flight on another thread.
    virtual kro::KroResult DisableQoS() = 0;
    // Promises no wait for calls in flight, so a pause is not enough before releasing the filter.
    virtual kro::KroResult PauseQoS(bool bReceiverBased) = 0;
    virtual kro::KroResult ResumeQoS(bool bReceiverBased) = 0;

protected:
    // Protected, so that nobody deletes a client through this interface; its life is governed by
    // the references of IRTPSessionClient.
    virtual ~IRTPSessionQos() = default;
};

/// Encryption of packets and of frames.
class IRTPSessionSecurity {
public:
    /// For outgoing packets.
    virtual kro::KroResult SetSecurityConfigurationDir0(const SecurityConfiguration* pConfiguration) = 0;
    /// For incoming packets.
    virtual kro::KroResult SetSecurityConfiguration(const SecurityConfiguration* pConfiguration) = 0;
    virtual kro::KroResult EnableMultiSSRCforSRTP(uint8_t bEnable) = 0;

    // The epoch bits are 16 bits wide here but 8 in UpdateEpochKey. A value meant for both must
    // not exceed 255, since 256 would arrive there as 0.
    virtual kro::KroResult InitSframe(uint16_t uCipherSuite, uint16_t uEpochBits) = 0;
    virtual kro::KroResult UpdateEpochKey(uint64_t uEpochId, const uint8_t* pKey, uint32_t uKeyLength,
                                          uint8_t uEpochBits, uint32_t uSenderId, uint16_t uCipherSuite) = 0;
    virtual kro::KroResult SetUseEpoch(uint64_t uEpochId) = 0;
    virtual kro::KroResult PurgeKeyBefore(uint64_t uEpochId) = 0;

protected:
    virtual ~IRTPSessionSecurity() = default;
};

/// Packet format, rates, error correction and tuning; kro::KroSessionOption gives the units.
class IRTPSessionOptions {
public:
    // Common ABIs find virtual methods by their order of declaration. Inserting or moving one
    // shifts all later slots, so callers and library must be rebuilt together.
    virtual kro::KroResult SetPacketizationMode(kro::KroPacketizationMode eMode) = 0;
    virtual kro::KroResult SetMaxPacketSize(uint16_t uBytes) = 0;
    virtual kro::KroResult GetMaxPacketSize(uint16_t* pBytes) = 0;
    virtual kro::KroResult SetCodecPayloadTypeMap(kro::KroCodecType eCodecType, uint8_t uPayloadType,
                                                  uint32_t uClockRate, kro::KroStreamDirection eDirection) = 0;
    virtual kro::KroResult SetCodecPayloadTypeMapVid(const kro::KroCodecPayloadTypeMapEx* pEntries, size_t uCount) = 0;

    virtual kro::KroResult SetInitialBandwidth(uint32_t uBandwidth) = 0;
    virtual kro::KroResult GetInitialBandwidth(uint32_t* pBandwidth) = 0;
    virtual kro::KroResult SetMaxBandwidth(uint32_t uBandwidth) = 0;
    virtual kro::KroResult SetStreamBandwidth(const kro::KroSessionStreamBandwidth* pBandwidth) = 0;
    virtual kro::KroResult SetMaxSendingDelay(uint32_t uDelay) = 0;

    virtual kro::KroResult SetFecInfo(const FecInfo* pLocal, const FecInfo* pRemote,
                                      kro::KroStreamDirection eDirection) = 0;
    virtual kro::KroResult SetMaxFecOverhead(uint32_t uPercent) = 0;
    virtual kro::KroResult SetDynamicFecLevelScheme(uint32_t uScheme) = 0;
    virtual kro::KroResult GetDynamicFecLevelScheme(uint32_t* pScheme) = 0;
    virtual kro::KroResult SetOrvaRtxInfo(const RtxInfo* pInfo, kro::KroStreamDirection eDirection) = 0;
    virtual kro::KroResult EnableRTCPXR(const kro::KroRTCPXRSwitches* pSwitches) = 0;
    virtual kro::KroResult EnableOrvaDREDRecommendation(const kro::KroDREDRecommendation* pRecommendation) = 0;

    virtual kro::KroResult SetFeatureToggles(const kro::KroSessionFeatureToggles* pToggles) = 0;
    virtual kro::KroResult GetFeatureToggles(kro::KroSessionFeatureToggles* pToggles) = 0;
    virtual kro::KroResult EnableRecordLossData(uint8_t bEnable) = 0;
    // Returns the state itself instead of a result code, so a failure cannot be told from a plain
    // 0.
    virtual uint8_t IsRecordingLossData() = 0;
    // The value is untyped, so its type must match eOption and uSize its size. A stream labelled
    // 0xFFFFFFFF could not be addressed alone, because that label is kAllStreams.
    virtual kro::KroResult SetStreamOption(uint32_t uLabel, StreamOption eOption, const void* pValue,
                                           uint32_t uSize) = 0;
    virtual kro::KroResult SetSessionBuffer(uint32_t uKind, const uint8_t* pData, uint32_t uLength) = 0;
    virtual kro::KroResult SetRTPShareType(uint8_t uType, uint8_t uAnnotation) = 0;
    virtual kro::KroResult SetVartoSCRVersion(uint8_t uVersion) = 0;
    virtual kro::KroResult OnTransportReconnected() = 0;

    // Here and in the setters below, test the byte against 0 and not against 1: a host that passes
    // 2 means on.
    virtual kro::KroResult EnableVartoSCR(uint8_t bFlag) = 0;
    virtual kro::KroResult EnableFecProbing(uint8_t bFlag) = 0;
    virtual kro::KroResult SetSessionFlag(uint8_t bFlag) = 0;
    virtual kro::KroResult SetMutedStatus(uint8_t bFlag) = 0;
    virtual kro::KroResult EnableMSync(uint8_t bFlag) = 0;
    // The sense is reversed against EnableMSync: a nonzero byte switches something off.
    virtual kro::KroResult DisableResponseMSync(uint8_t bFlag) = 0;
    virtual kro::KroResult EnableFIR(uint8_t bFlag) = 0;
    virtual kro::KroResult EnablePLI(uint8_t bFlag) = 0;
    virtual kro::KroResult EnableTMMBR(uint8_t bFlag) = 0;
    virtual kro::KroResult EnableSendingCSRC(uint8_t bFlag) = 0;
    virtual kro::KroResult EnableFEC(uint8_t bFlag) = 0;
    virtual kro::KroResult UseOneSendingSSRC(uint8_t bFlag) = 0;
    virtual kro::KroResult EnableBandwidthRollback(uint8_t bFlag) = 0;
    virtual kro::KroResult EnableFECForRTX(uint8_t bFlag) = 0;
    virtual kro::KroResult EnableRTXForFEC(uint8_t bFlag) = 0;
    virtual kro::KroResult EnableHybridResilience(uint8_t bFlag) = 0;
    virtual kro::KroResult EnableAsmRsm(uint8_t bFlag) = 0;
    virtual kro::KroResult EnableRtpPaddingToProbe(uint8_t bFlag) = 0;
    virtual kro::KroResult EnableAudioDynamicFec(uint8_t bFlag) = 0;
    virtual kro::KroResult EnableOrvaFreshAPI(uint8_t bFlag) = 0;
    virtual kro::KroResult CleanOverlappedStreams(uint8_t bFlag) = 0;
    virtual kro::KroResult SetUsingPellit(uint8_t bFlag) = 0;

protected:
    // A client has several interface bases, so this one's address may differ from the client's.
    // Convert with static_cast, not by way of a void pointer.
    virtual ~IRTPSessionOptions() = default;
};

}  // namespace nasp
