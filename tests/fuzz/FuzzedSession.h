#pragma once

#include <algorithm>
#include <cstdlib>
#include <span>

#include "backends/util/YqControl.h"
#include "kro/KroGamestateTrack.h"
#include "platform/util/YqNeverDestroyed.h"
#include "support/Endpoints.h"
#include "support/Engine.h"

namespace kro::test {

/// A host that reads every byte that a count or size it is given covers, so that the sanitizer sees a wrong one.
class CarefulReader final : public IKroRemoteGamestateTrackObserver,
                            public IKroSimulcastRequestObserver,
                            public IKroSimulcastResponseObserver,
                            public IKroRTPExtensionParser {
public:
    KroResult OnRecvMediaData(const uint8_t* pData, uint32_t uSize, uint32_t, uint32_t) override {
        return Read(pData, uSize);
    }
    void ParseExtension(uint32_t, const uint8_t* pValue, uint32_t uSize) override { Read(pValue, uSize); }

    KroResult OnAnnounce(KroSimulcastAnnounceInfo* pInfo) override {
        Require(pInfo->uLimitCount <= kKroSimulcastLimitSlots);
        return Read(pInfo->pSources, pInfo->uSourceCount);
    }

    KroResult OnSubscribe(KroSimulcastSubscribeRequest* pRequests, uint8_t uCount) override {
        for (const auto& request : std::span(pRequests, uCount)) {
            Require(request.codec.video.rates.uCount <= kKroSimulcastMaxRates);
            Require(request.codec.extendedVideo.rates.uCount <= kKroSimulcastMaxRates);
            Require(std::max(request.codec.tags[0].uLength, request.codec.tags[1].uLength) <= kKroSimulcastMaxTagSize);
        }
        return KRO_S_OK;
    }

    static void Require(bool bCondition) {
        if (!bCondition) {
            std::abort();
        }
    }

private:
    template <typename T>
    KroResult Read(const T* pItems, size_t uCount) {
        for (const std::byte value : std::as_bytes(std::span(pItems, uCount))) {
            m_last = value;
        }
        return KRO_S_OK;
    }

    volatile std::byte m_last{};
};

/// The engine that all inputs share, while time stands still.
inline IKroMediaEngineInternal& FuzzEngine() {
    struct Process {
        yqControl::FrozenClock clock;
        Library library;
        RefPtr<IKroMediaEngineInternal> pEngine = NewEngine(1);
        /// Keeps the RTP library's thread from starting anew for each input.
        Endpoint idle{*pEngine, KroSessionType_Application};
    };
    static const CYqNeverDestroyed<Process> s_process;
    return *s_process->pEngine;
}

/// A fresh session for one input, with a track in each direction and everything switched on that looks at packets.
/// The payload type decides which depacketiser runs, so the one receiving track reaches all of them.
class FuzzedSession {
public:
    static constexpr uint32_t kSendingSsrc = 1;

    FuzzedSession() {
        FuzzEngine().CreateLocalGamestateTrack(m_pSender.Receive());
        FuzzEngine().CreateRemoteGamestateTrack(m_pReceiver.Receive());
        m_pReceiver->AddObserver(&m_reader);
        CarefulReader::Require(m_side.Add(m_pSender) == KRO_S_OK && m_side.Add(m_pReceiver) == KRO_S_OK);

        m_side->AddObserver(static_cast<IKroSimulcastRequestObserver*>(&m_reader));
        m_side->AddObserver(static_cast<IKroSimulcastResponseObserver*>(&m_reader));
        Set(m_side, KroSessionOption_EnableQOS, KroSessionQosSwitch{KroQosMode_Both, 1, 0, 0, 0});
        Set(m_side, KroSessionOption_RTPExtension,
            KroRTPExtensionInfo{"urn:ietf:params:rtp-hdrext:ssrc-audio-level", 1, {}, 0});
        Set(m_side, KroSessionOption_RTPExtension, KroRTPExtensionInfo{"urn:fuzz", 2, {}, 0});
        m_side->RegisterRTPExtensionProcessFunc("urn:fuzz", nullptr, &m_reader);

        const KroRTPChannelConfig config{kSendingSsrc};
        const uint8_t data = 0;
        m_pSender->ConfigRTPChannel(&config);
        m_pSender->SendMediaData(&data, 1, 0);
    }

    /// The input is a series of packets, each behind one byte of length; 0 stands for all that is left. A regular
    /// report follows, built on whatever they have done to the session's state.
    void Receive(std::span<const uint8_t> input, bool bRtcp) {
        while (input.size() > 1) {
            const size_t uLeft = input.size() - 1;
            const auto bytes = input.subspan(1, input[0] == 0 ? uLeft : std::min<size_t>(input[0], uLeft));
            const KroResult result = m_side.Receive({bRtcp, 1, {bytes.begin(), bytes.end()}});
            CarefulReader::Require(result == KRO_S_OK || result == KRO_E_FAIL);
            input = input.subspan(1 + bytes.size());
        }
        yqControl::AdvanceClock(std::chrono::milliseconds(600));
    }

private:
    CarefulReader m_reader;
    RefPtr<IKroGamestateTrack> m_pSender;
    RefPtr<IKroGamestateTrack> m_pReceiver;
    Endpoint m_side{FuzzEngine(), KroSessionType_Application};
};

}  // namespace kro::test
