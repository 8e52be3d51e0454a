#include "core/KroOptionTable.h"
#include "core/KroTrace.h"
#include "engine/KroMediaInfoGetters.h"
#include "track/KroAudioCodec.h"

namespace kro {
namespace {

static_assert(sizeof(KroAudioCodecCapability::name) == kAudioCodecNameCapacity);

void FillCapability(const AudioCodecRecord& record, KroAudioCodecCapability& capability) {
    const CodecDescriptor& codec = record.descriptor;
    capability.eCodecType = codec.eCodecType;
    capability.uPayloadType = codec.uPayloadType;
    std::copy_n(codec.szName, codec.uNameLength, capability.name);
    capability.uNameLength = codec.uNameLength;
    capability.uClockRate = codec.uClockRate;
    capability.uChannels = record.uChannels;
    capability.uBitrate = record.uBitrate;
    std::ranges::fill(capability.uFrameSeconds, codec.uClockRate != 0 ? record.uSamplesPerFrame / codec.uClockRate : 0);
    capability.uSampleRate = codec.uClockRate;
    capability.uFixedValues[0] = 0;
    capability.uFixedValues[1] = 1;
}

class CKroAudioMediaInfo final : public CKroObject<Offers<>, IKroMediaInfo> {
public:
    explicit CKroAudioMediaInfo(RefPtr<CKroAudioCodec> pCodec) : m_pCodec(std::move(pCodec)) {
        KRO_DETAIL_THIS("CKroAudioMediaInfo::CKroAudioMediaInfo() begin");
        KRO_INFO_THIS("CKroAudioMediaInfo::CKroAudioMediaInfo() end");
    }

    ~CKroAudioMediaInfo() override {
        KRO_DETAIL_THIS("CKroAudioMediaInfo::~CKroAudioMediaInfo() begin");
        m_pCodec.Reset();
        KRO_INFO_THIS("CKroAudioMediaInfo::~CKroAudioMediaInfo() end");
    }

    KroResult EnableSimulcast(bool) override { return KRO_S_OK; }
    KroResult GetMediaType(KroMediaType* pType) override { return WriteOut(pType, KroMediaType_MainAudio); }
    KroResult GetCapabilityNumber(uint32_t* pCount) override { return WriteOut(pCount, 1); }

    KroResult GetCapability(int32_t iIndex, void* pCapability, int32_t iSize) override {
        if (!pCapability || iSize != int32_t{sizeof(KroAudioCodecCapability)} || iIndex != 0) {
            return KRO_E_INVALIDARG;
        }
        auto capability = ReadValue<KroAudioCodecCapability>(pCapability);
        FillCapability(m_pCodec->Record(), capability);
        WriteValue(pCapability, capability);
        return KRO_S_OK;
    }

private:
    RefPtr<CKroAudioCodec> m_pCodec;
};

class CKroAudioMediaInfoGetter final : public CKroObject<Offers<>, IKroMediaInfoGetter> {
public:
    explicit CKroAudioMediaInfoGetter(std::weak_ptr<IZubAudioEngine> pAudioEngine)
        : m_pAudioEngine(std::move(pAudioEngine)) {
        KRO_DETAIL_THIS("CKroAudioMediaInfoGetter::CKroAudioMediaInfoGetter() begin");
        KRO_INFO_THIS("CKroAudioMediaInfoGetter::CKroAudioMediaInfoGetter() end");
    }

    ~CKroAudioMediaInfoGetter() override {
        KRO_DETAIL_THIS("CKroAudioMediaInfoGetter::~CKroAudioMediaInfoGetter() begin");
        m_infos.clear();
        KRO_INFO_THIS("CKroAudioMediaInfoGetter::~CKroAudioMediaInfoGetter() end");
    }

    KroResult SetConfig(uint32_t, const void*, uint32_t) override { return KRO_E_NOTIMPL; }

    KroResult GetNumber(uint32_t* pCount) override {
        if (!pCount) {
            return KRO_E_INVALIDARG;
        }
        m_infos.clear();
        if (const auto pAudioEngine = m_pAudioEngine.lock()) {
            for (const RefPtr<CKroAudioCodec>& pCodec : ListAudioCodecs(*pAudioEngine)) {
                if (auto pInfo = MakeRef<CKroAudioMediaInfo>(pCodec)) {
                    m_infos.push_back(std::move(pInfo));
                }
            }
        }
        return WriteOut(pCount, static_cast<uint32_t>(m_infos.size()));
    }

    KroResult GetMediaInfo(int32_t iIndex, IKroMediaInfo** ppMediaInfo) override {
        if (iIndex < 0 || iIndex >= std::ssize(m_infos)) {
            KRO_ERROR_THIS("CKroAudioMediaInfoGetter::GetMediaInfo, Invalid arguments, iIndex = " << iIndex);
        } else if (!ppMediaInfo) {
            KRO_ERROR_THIS("CKroAudioMediaInfoGetter::GetMediaInfo, Invalid arguments, ppMediaInfo = NULL");
        }
        return HandOutAt(m_infos, iIndex, ppMediaInfo);
    }

private:
    std::vector<RefPtr<CKroAudioMediaInfo>> m_infos;
    const std::weak_ptr<IZubAudioEngine> m_pAudioEngine;
};

}  // namespace

RefPtr<IKroMediaInfoGetter> NewAudioMediaInfoGetter(std::weak_ptr<IZubAudioEngine> pAudioEngine) {
    return MakeRef<CKroAudioMediaInfoGetter>(std::move(pAudioEngine));
}

}  // namespace kro
