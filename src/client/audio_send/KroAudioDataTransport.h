#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "audio_send/KroSendStatistic.h"
#include "core/KroStatisticsEntity.h"
#include "platform/audio/ZubCallbacks.h"
#include "platform/rtp/RTPChannel.h"
#include "platform/util/RefPtr.h"
#include "platform/util/YqMutex.h"
#include "track/KroAudioEngineRef.h"

namespace kro {

/// The audio in one packet.
inline constexpr uint32_t kAudioPacketMs = 20;

class IKROAudioDataTransport : public IZubAeTransport {
public:
    /// Only the low eight bits of the key and the volume are sent.
    virtual ZubResult SendDTMFPacket(int32_t iKey, uint16_t uVolume, uint16_t uDuration) = 0;
};

/// Carries the encoded packets of one channel of the audio engine into a track's RTP channel. It is registered with the
/// engine for as long as it lives.
///
/// The engine calls SendPacket one packet at a time, on its own thread or the one that pushes audio; any thread may
/// call the rest. The recursive channel lock guards the RTP channel and is held while a packet is sent, so unbinding
/// waits for that. The statistics thread never takes it: a host may stop a track from inside its transport.
/// It may even end the track there, so SendPacket keeps the object alive.
class CAudioDataTransport final : public IKROAudioDataTransport,
                                  public std::enable_shared_from_this<CAudioDataTransport> {
public:
    /// What the two send calls answer when nothing reached the RTP channel.
    static constexpr ZubResult kNotSent = static_cast<ZubResult>(-1);

    struct Statistics {
        CKroSendStatistic::Summary metricA;
        CKroSendStatistic::Summary metricB;
        CKroSendStatistic::Summary voiceLevel;
    };

    CAudioDataTransport(int32_t iChannelId, std::weak_ptr<IZubAudioEngine> pEngine);
    ~CAudioDataTransport() override;

    ZubResult SendPacket(uint32_t uChannel, const ZubAudioPacket* pPacket) override;
    ZubResult TransportReserved() override { return ZUB_OK; }
    ZubResult SendDTMFPacket(int32_t iKey, uint16_t uVolume, uint16_t uDuration) override;

    /// Null unbinds.
    void SetRTPChnnel(nasp::IRTPChannel* pChannel);
    /// From now on packets are stamped from this time in ms, 20 ms apart, in place of the engine's clock.
    void SetExternalTimestampBase(uint32_t uBase);
    void SetVIDs(const uint8_t* pIds, uint8_t uCount);
    /// An id above 255 does not fit a packet, which then keeps the last one that did.
    void SetQSBIdForSI(uint32_t uId) { m_uPacketQSBId = uId; }
    void SetIdentity(uint64_t uIdentity);

    /// Both answer what has come since their previous call.
    Statistics TakeSendStatistics();
    uint32_t TakeSentByteCount() { return m_nTotalBytesend.exchange(0); }

    /// Whether the engine has delivered a packet since the channel was last unbound.
    bool HasDataArrived() const { return m_bDataArrived; }

    /// Two independent gates; a packet must pass both.
    std::atomic<bool> m_bStopSend{false};
    std::atomic<bool> m_bSendEnabled{true};

private:
    static constexpr float kNoLevel = -100.0F;
    static constexpr uint32_t kNoInterval = 0xFFFFFFFF;

    struct VidList {
        uint8_t uCount = 0;
        std::array<uint8_t, UINT8_MAX> ids{};
    };
    struct Measures {
        CKroSendStatistic metricA{{-1.0F, 1000.0F, 0.0F}};
        CKroSendStatistic metricB{{kNoLevel, 0.0F, kNoLevel}};
        CKroSendStatistic voiceLevel{{kNoLevel, 0.0F, kNoLevel}};
    };

    nasp::RTPMediaData MakeRecord(const ZubAudioPacket& packet);
    void ApplyExternalTimestamp(nasp::RTPMediaData& record, uint8_t uPayloadType);
    uint8_t NextQSBId();
    void SampleMeasures(IZubAudioEngine& engine);
    ZubResult Deliver(nasp::RTPMediaData& record);
    void CountPacket(const nasp::RTPMediaData& record);
    void dtCreateZindleEntity(KROIdentity identity);

    const CKroAudioEngineRef m_pEngine;
    const int32_t m_iChannelId;

    CYqMutexThreadRecursive m_channelLock;
    RefPtr<nasp::IRTPChannel> m_pRTPchanel;

    // SendPacket alone uses these four.
    uint32_t m_uIntervalStart = kNoInterval;
    uint32_t m_uIntervalPackets = 0;
    uint16_t m_usNextSequence;
    uint8_t m_uSentQSBId = 0;

    CYqGuarded<VidList> m_vecVIDs;
    CYqGuarded<Measures> m_measures;
    CKroStatisticsEntity m_pAudioStatInfo;
    std::atomic<bool> m_bExternalTimestamp{false};
    std::atomic<uint32_t> m_uExternalTimestampBase{0};
    std::atomic<uint32_t> m_uPacketQSBId{0};
    std::atomic<bool> m_bDataArrived{false};
    std::atomic<uint32_t> m_nTotalBytesend{0};
};

/// RTP ticks per millisecond of the payload types that can follow a host's timestamps; 0 for the others.
uint32_t ExternalTimestampScale(int32_t iPayloadType);

}  // namespace kro
