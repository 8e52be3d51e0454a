/*
 * Describes the video codecs on offer and the layers each can take. A host gives the getter a
 * configuration, which it copies, then asks for codecs by index; a valid request creates an object
 * whose records are built from the configuration held at that moment. The object keeps its own
 * records, so a later configuration reaches only objects created after it. A fixed table decides
 * how many layers and frame rates a codec lists.
 */
#include <algorithm>
#include <array>

#include "core/KroOptionTable.h"
#include "core/KroOutPointer.h"
#include "core/KroTrace.h"
#include "engine/KroFactory.h"
#include "engine/KroMediaInfoGetters.h"
#include "engine/KroVideoLayerCalc.h"
#include "platform/util/KroObject.h"

namespace kro {
namespace {

using Config = CKroVideoCapabilityConfig;

// Which configured layers become records: the last one, all of them, or all only while
// bEnableSimulcastAVC is set and otherwise the last.
enum class Layers { TopOnly, All, AllWithSimulcast };

struct VideoCodecInfo {
    const char* pClassName;  ///< For the log.
    KroCodecType eCodecType;
    FrameRateLadder eLadder;
    Layers eLayers;
};

// In the order in which the getter lists them.
constexpr VideoCodecInfo kCodecs[] = {
    {"CKroVideoAVCMediaInfo", KroCodecType_AVC, FrameRateLadder::Halved, Layers::AllWithSimulcast},
    {"CKroVideoSVCMediaInfo", KroCodecType_SVC, FrameRateLadder::Quartered, Layers::All},
    {"CKroVideoAV1MediaInfo", KroCodecType_AV1, FrameRateLadder::Halved, Layers::TopOnly},
    {"CKroVideoHEVCMediaInfo", KroCodecType_HEVC, FrameRateLadder::Quartered, Layers::TopOnly},
};

// The count comes from the host, so it is clamped to the array: -1 gives no layers, and more than
// kMaxLayers gives kMaxLayers.
std::span<const Config::Layer> LayersOf(const Config& config) {
    return std::span(config.layers).first(static_cast<size_t>(std::clamp(config.iLayerCount, 0, Config::kMaxLayers)));
}

// Without layers it has no size.
Config::Layer TopLayer(const Config& config) {
    // The last layer counts as the top by its position. Sizes are not compared, so the host has to
    // list the largest last.
    const auto layers = LayersOf(config);
    return layers.empty() ? Config::Layer{} : layers.back();
}

class CKroVideoMediaInfo final : public CKroObject<Offers<>, IKroMediaInfo> {
public:
    // Keeps a reference to the codec, which must therefore outlive the object, as the entries of
    // kCodecs do.
    explicit CKroVideoMediaInfo(const VideoCodecInfo& codec) : m_codec(codec) {
        TraceStep(kBaseName, "", kBaseName);
        TraceStep(m_codec.pClassName, "", m_codec.pClassName);
    }

    ~CKroVideoMediaInfo() override {
        // Reverses the constructor's order, so the log reads like a derived class torn down before
        // its base.
        for (const char* pClassName : {m_codec.pClassName, kBaseName}) {
            TraceStep(pClassName, "", "Uninit");
            TraceStep(pClassName, "~", pClassName);
        }
    }

    // Must run only once on an object: BuildLayerRecords appends to m_records and does not start
    // over.
    KroResult Init(const Config& config) {
        KRO_DETAIL_THIS("CKroVideoMediaInfo::Init, begin");
        const Config::Layer top = TopLayer(config);
        // Also refuses an empty layer list, for which last(1) below would be undefined. Only the
        // top layer's size is tested.
        if (top.iWidth == 0 || top.iHeight == 0) {
            return KRO_E_INVALIDARG;
        }
        const bool bAllLayers = m_codec.eLayers == Layers::All ||
                                (m_codec.eLayers == Layers::AllWithSimulcast && config.bEnableSimulcastAVC != 0);
        BuildLayerRecords(bAllLayers ? LayersOf(config) : LayersOf(config).last(1), config.fMaxFrameRate);
        KRO_INFO_THIS("CKroVideoMediaInfo::Init, end, eCodecType = "
                      << m_codec.eCodecType << ", iMaxWidth = " << top.iWidth << ", iMaxHeight = " << top.iHeight
                      << ", fMaxFrameRate = " << config.fMaxFrameRate << ", iMaxLayerNumber = " << config.iLayerCount);
        return KRO_S_OK;
    }

    // A host gets the object with its records built, so this comes too late to change them.
    KroResult EnableSimulcast(bool) override { return KRO_S_OK; }
    KroResult GetMediaType(KroMediaType* pType) override { return WriteOut(pType, KroMediaType_MainVideo); }
    KroResult GetCapabilityNumber(uint32_t* pCount) override { return WriteOut(pCount, m_uRecordCount); }

    // The buffer is read before it is written: the caller sets uKind to say which capability it
    // expects. The size is tested before that read, so a buffer declared smaller is not touched. A
    // negative index becomes a huge unsigned one and fails the same bound, -1 turning into
    // 4294967295.
    KroResult GetCapability(int32_t iIndex, void* pCapability, int32_t iSize) override {
        if (!pCapability || iSize != int32_t{sizeof(KroVideoLayerCapability)} ||
            ReadValue<KroVideoLayerCapability>(pCapability).uKind != KroCapabilityKind_Video ||
            static_cast<uint32_t>(iIndex) >= m_uRecordCount) {
            return KRO_E_INVALIDARG;
        }
        WriteValue(pCapability, m_records[static_cast<size_t>(iIndex)]);
        return KRO_S_OK;
    }

private:
    static constexpr const char* kBaseName = "CKroVideoMediaInfo";

    void BuildLayerRecords(std::span<const Config::Layer> layers, float fMaxFrameRate) {
        for (const Config::Layer& layer : layers) {
            KroVideoLayerCapability& record = m_records[m_uRecordCount++];
            record.uKind = KroCapabilityKind_Video;
            record.eCodecType = m_codec.eCodecType;
            record.iWidth = layer.iWidth;
            record.iHeight = layer.iHeight;
        }
        // Comes after the loop because it works from each record's width and height; records
        // beyond the count stay as initialised.
        CalcVideoLayerCapabilities(m_codec.eLadder, fMaxFrameRate, std::span(m_records).first(m_uRecordCount));
    }

    void TraceStep(const char* pClassName, const char* pPrefix, const char* pMethod) const {
        KRO_DETAIL_THIS(pClassName << "::" << pPrefix << pMethod << ", begin");
        KRO_DETAIL_THIS(pClassName << "::" << pPrefix << pMethod << ", end");
    }

    const VideoCodecInfo& m_codec;
    uint32_t m_uRecordCount = 0;
    std::array<KroVideoLayerCapability, Config::kMaxLayers> m_records{};
};

class CKroVideoMediaInfoGetter final : public CKroObject<Offers<>, IKroMediaInfoGetter> {
public:
    CKroVideoMediaInfoGetter() {
        KRO_DETAIL_THIS("CKroVideoMediaInfoGetter::CKroVideoMediaInfoGetter, begin");
        KRO_INFO_THIS("CKroVideoMediaInfoGetter::CKroVideoMediaInfoGetter, end");
    }

    ~CKroVideoMediaInfoGetter() override {
        KRO_DETAIL_THIS("CKroVideoMediaInfoGetter::~CKroVideoMediaInfoGetter, begin");
        KRO_INFO_THIS("CKroVideoMediaInfoGetter::~CKroVideoMediaInfoGetter, end");
    }

    // A null pConfig is accepted: the configuration stays as it is, whatever uSize says, and is
    // only logged. Sizes are not judged here; a top layer of zero width or height is refused by
    // Init when a codec is asked for.
    KroResult SetConfig(uint32_t uType, const void* pConfig, uint32_t uSize) override {
        if (uType != KroMediaInfoConfig_VideoCapability) {
            KRO_WARNING_THIS("CKroVideoMediaInfoGetter::SetConfig not supported type, config = " << uType);
            return KRO_E_NOTIMPL;
        }
        if (pConfig) {
            if (uSize != sizeof(Config)) {
                return KRO_E_INVALIDARG;
            }
            m_config = ReadValue<Config>(pConfig);
        }
        const Config::Layer top = TopLayer(m_config);
        KRO_INFO_THIS("CKroVideoMediaInfoGetter::SetConfig, video capability/parameter set MAX to w:"
                      << top.iWidth << ",h:" << top.iHeight << ",layer:" << m_config.iLayerCount
                      << ",fps:" << m_config.fMaxFrameRate << ", enableSimulcastAVC:" << m_config.bEnableSimulcastAVC);
        return KRO_S_OK;
    }

    KroResult GetNumber(uint32_t* pCount) override { return WriteOut(pCount, std::size(kCodecs)); }

    // Creates a new object on each valid call, so asking twice for index 0 gives two AVC objects
    // with records of their own.
    KroResult GetMediaInfo(int32_t iIndex, IKroMediaInfo** ppMediaInfo) override {
        if (!ppMediaInfo || iIndex < 0 || iIndex >= std::ssize(kCodecs)) {
            return KRO_E_INVALIDARG;
        }
        return CreateObject<CKroVideoMediaInfo>(ppMediaInfo, InitRule::NonZeroFails, InitWith(m_config),
                                                kCodecs[iIndex]);
    }

private:
    Config m_config{};
};

}  // namespace

RefPtr<IKroMediaInfoGetter> NewVideoMediaInfoGetter() {
    return MakeRef<CKroVideoMediaInfoGetter>();
}

}  // namespace kro
