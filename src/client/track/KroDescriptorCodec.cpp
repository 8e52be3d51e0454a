#include "track/KroDescriptorCodec.h"

#include <span>

#include "core/KroTrace.h"

namespace kro {
namespace {

template <typename Codec>
class CKroDescriptorCodecEnumerator final : public CKroObjectOf<IKroMediaCodecEnumerator> {
public:
    CKroDescriptorCodecEnumerator(const char* pClassName, std::span<const CodecDescriptor> table)
        : m_pClassName(pClassName) {
        KRO_DETAIL_THIS(m_pClassName << "::" << m_pClassName << ", begin");
        for (const CodecDescriptor& descriptor : table) {
            if (RefPtr<Codec> pCodec = MakeRef<Codec>(descriptor)) {
                m_codecs.push_back(std::move(pCodec));
            }
        }
        KRO_DETAIL_THIS(m_pClassName << "::" << m_pClassName << ", end");
    }

    ~CKroDescriptorCodecEnumerator() override {
        KRO_DETAIL_THIS(m_pClassName << "::~" << m_pClassName << ", begin");
        m_codecs.clear();
        KRO_DETAIL_THIS(m_pClassName << "::~" << m_pClassName << ", end");
    }

    KroResult GetNumber(uint32_t* pCount) override { return WriteOut(pCount, static_cast<uint32_t>(m_codecs.size())); }
    KroResult GetCodec(int32_t iIndex, IKroMediaCodec** ppCodec) override {
        return HandOutAt(m_codecs, iIndex, ppCodec);
    }

private:
    const char* const m_pClassName;
    std::vector<RefPtr<Codec>> m_codecs;
};

}  // namespace

CKroDescriptorCodec::CKroDescriptorCodec(const char* pClassName, KroMediaType eMediaType,
                                         const CodecDescriptor& descriptor)
    : CKroCodec(eMediaType, descriptor), m_pClassName(pClassName) {
    KRO_DETAIL_THIS(m_pClassName << "::" << m_pClassName << ", begin");
    KRO_DETAIL_THIS(m_pClassName << "::" << m_pClassName << ", end, eCodecType = " << descriptor.eCodecType
                                 << ", uPayload = " << descriptor.uPayloadType
                                 << ", uClockRate = " << descriptor.uClockRate);
}

CKroDescriptorCodec::~CKroDescriptorCodec() {
    KRO_DETAIL_THIS(m_pClassName << "::~" << m_pClassName << ", begin");
    KRO_DETAIL_THIS(m_pClassName << "::~" << m_pClassName << ", end, eCodecType = " << Descriptor().eCodecType);
}

RefPtr<IKroMediaCodecEnumerator> NewVideoCodecEnumerator() {
    return MakeRef<CKroDescriptorCodecEnumerator<CKroVideoCodec>>("CKroVideoCodecEnumerator", VideoCodecTable);
}

RefPtr<IKroMediaCodecEnumerator> NewGamestateCodecEnumerator() {
    return MakeRef<CKroDescriptorCodecEnumerator<CKroGamestateCodec>>("CKroGamestateCodecEnumerator",
                                                                      GamestateCodecTable);
}

}  // namespace kro
