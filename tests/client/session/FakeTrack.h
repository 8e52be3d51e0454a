#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "kro/KroMediaTrack.h"
#include "platform/rtp/RTPChannel.h"
#include "platform/util/KroObject.h"
#include "support/Recorder.h"

namespace kro::test {

/// A track of any type and role that notes what the session tells it. Set the public fields before adding it.
class FakeTrack final : public CKroObject<Offers<IKroRTPPackObject>, IKroMediaTrack, IKroRTPPackObject> {
public:
    FakeTrack(KroTrackType eType, KroTrackRole eRole, uint32_t uLabel)
        : m_eType(eType), m_eRole(eRole), m_uLabel(uLabel) {}

    /// The records of one event so far.
    template <typename Record>
    std::vector<Record> Events(KroTrackEvent eEvent) const {
        std::vector<Record> records;
        for (const auto& [eSeen, bytes] : m_events.Items()) {
            if (eSeen == eEvent && bytes.size() == sizeof(Record)) {
                std::memcpy(&records.emplace_back(), bytes.data(), sizeof(Record));
            }
        }
        return records;
    }

    KroResult QueryInterface(const _tagUUID& iid, void** ppInterface) override {
        return bPacks ? CKroObject::QueryInterface(iid, ppInterface) : KRO_E_NOTAVAILABLE;
    }

    KroResult GetTrackType(KroTrackType* pType) override { return Write(pType, m_eType); }
    KroResult GetTrackRole(KroTrackRole* pRole) override { return Write(pRole, m_eRole); }
    KroResult GetTrackLabel(uint32_t* pLabel) override { return Write(pLabel, m_uLabel); }
    KroResult SetTrackLabel(uint32_t uLabel) override { return Write(&m_uLabel, uLabel); }

    KroResult SendEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) override {
        if (eEvent == KroTrackEvent_StreamInfo) {
            const auto& info = *static_cast<KroStreamInfo*>(pValue);
            vids.Add({info.vidArray, info.vidArray + info.vidCount});
        }
        const auto* pBytes = static_cast<uint8_t*>(pValue);
        m_events.Add({eEvent, {pBytes, pBytes + uSize}});
        return KRO_S_OK;
    }

    KroResult SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override {
        if (eOption == KroTrackOption_MaxPayloadSize && uSize == sizeof(uint32_t)) {
            payloadLimits.Add(*static_cast<uint32_t*>(pValue));
        }
        return optionAnswer;
    }

    KroResult GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override {
        const auto found = readable.find(eOption);
        if (found == readable.end() || uSize != 3 * sizeof(uint32_t)) {
            return KRO_E_INVALIDARG;
        }
        std::ranges::copy(found->second, static_cast<uint32_t*>(pValue));
        return KRO_S_OK;
    }

    KroResult SetRTPChannel(nasp::IRTPChannel* pNew) override {
        if (!pNew && onDetach) {
            onDetach();
        }
        pChannel = pNew;
        return KRO_S_OK;
    }

    KroResult GetRTPChannel(nasp::IRTPChannel** ppChannel) override { return Write(ppChannel, pChannel.Get()); }
    KroResult ReceiveRTPPacket(const uint8_t* pData, uint32_t uLength, uint8_t uFlag) override {
        uLastFlag = uFlag;
        return pChannel->ReceiveRTPPacket(pData, uLength, uFlag);
    }
    KroResult ReceiveRTPPackage(IKroMediaPackage* pPackage) override { return pChannel->ReceiveRTPPackage(pPackage); }

    // A session calls none of these.
    KroResult SetSessionType(uint8_t) override { return KRO_E_NOTIMPL; }
    KroResult GetSessionType(uint8_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetTrackState(KroTrackState*) override { return KRO_E_NOTIMPL; }
    KroResult SetCodec(IKroMediaCodec*) override { return KRO_E_NOTIMPL; }
    KroResult GetCodec(IKroMediaCodec**) override { return KRO_E_NOTIMPL; }
    KroResult SwitchCodec(IKroMediaCodec*) override { return KRO_E_NOTIMPL; }
    KroResult SetTrackRTPChannel(nasp::IRTPChannel*) override { return KRO_E_NOTIMPL; }
    KroResult Start(bool) override { return KRO_E_NOTIMPL; }
    KroResult StartCaptureEngine() override { return KRO_E_NOTIMPL; }
    KroResult StopCaptureEngine() override { return KRO_E_NOTIMPL; }
    KroResult StartPlaybackEngine() override { return KRO_E_NOTIMPL; }
    KroResult StopPlaybackEngine() override { return KRO_E_NOTIMPL; }
    KroResult DisposeAudioUnit4IOS() override { return KRO_E_NOTIMPL; }
    KroResult MandatoryStartOrStopAudioUnit(bool) override { return KRO_E_NOTIMPL; }
    KroResult Stop() override { return KRO_E_NOTIMPL; }
    KroResult ConfigRTPChannel(const KroRTPChannelConfig*) override { return KRO_E_NOTIMPL; }
    KroResult Uninit() override { return KRO_E_NOTIMPL; }
    KroResult InitKroConfig(uint32_t, KroSessionType, int32_t) override { return KRO_E_NOTIMPL; }

    bool bPacks = true;
    KroResult optionAnswer = KRO_S_OK;
    std::map<KroTrackOption, std::vector<uint32_t>> readable;  ///< The leading values of a 12-byte option.
    std::function<void()> onDetach;

    RefPtr<nasp::IRTPChannel> pChannel;
    uint8_t uLastFlag = 0;
    Recorder<uint32_t> payloadLimits;
    Recorder<std::vector<uint8_t>> vids;

private:
    template <typename T>
    static KroResult Write(T* pOut, T value) {
        *pOut = value;
        return KRO_S_OK;
    }

    const KroTrackType m_eType;
    const KroTrackRole m_eRole;
    uint32_t m_uLabel;
    Recorder<std::pair<KroTrackEvent, std::vector<uint8_t>>> m_events;
};

inline RefPtr<FakeTrack> MakeTrack(KroTrackRole eRole = KroTrackRole_Local, uint32_t uLabel = 1,
                                   KroTrackType eType = KroTrackType_Video) {
    return MakeRef<FakeTrack>(eType, eRole, uLabel);
}

}  // namespace kro::test
