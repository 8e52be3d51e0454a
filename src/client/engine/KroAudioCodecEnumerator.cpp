/*
 * Lists the codecs of an audio engine that it refers to weakly. GetNumber locks the engine for the
 * length of the call, rebuilds m_codecs and answers its size. GetCodec serves by index from that
 * list and has GetNumber fill it when it is empty, so a filled list can be read after the engine
 * is gone. An index holds until the next GetNumber, which replaces the list.
 */
#include "engine/KroAudioCodecEnumerator.h"

#include "core/KroTrace.h"
#include "track/KroAudioCodec.h"

namespace kro {
namespace {

class CKroAudioCodecEnumerator final : public CKroObjectOf<IKroMediaCodecEnumerator> {
public:
    explicit CKroAudioCodecEnumerator(std::weak_ptr<IZubAudioEngine> pAudioEngine)
        : m_pAudioEngine(std::move(pAudioEngine)) {
        KRO_DETAIL_THIS("CKroAudioCodecEnumerator::CKroAudioCodecEnumerator, begin");
        KRO_DETAIL_THIS("CKroAudioCodecEnumerator::CKroAudioCodecEnumerator, end");
    }

    ~CKroAudioCodecEnumerator() override {
        KRO_DETAIL_THIS("CKroAudioCodecEnumerator::~CKroAudioCodecEnumerator(), begin");
        // Emptied here and not by the member's own destruction, so that the codecs are let go
        // between the two log lines.
        m_codecs.clear();
        KRO_DETAIL_THIS("CKroAudioCodecEnumerator::~CKroAudioCodecEnumerator(), end");
    }

    KroResult GetNumber(uint32_t* pCount) override {
        if (!pCount) {
            return KRO_E_INVALIDARG;
        }
        const auto pAudioEngine = m_pAudioEngine.lock();
        if (!pAudioEngine) {
            KRO_ERROR_THIS("CKroAudioCodecEnumerator::GetNumber, Audio engine [m_pAudioEngine] is NULL");
            return KRO_E_INVALIDPOINTER;
        }
        m_codecs.clear();  // The log shows the old codecs go before the new ones come.
        m_codecs = ListAudioCodecs(*pAudioEngine);
        return WriteOut(pCount, static_cast<uint32_t>(m_codecs.size()));
    }

    KroResult GetCodec(int32_t iIndex, IKroMediaCodec** ppCodec) override {
        // The result needs no check: after a failure the list is still empty, and HandOutAt gets
        // it that way.
        if (uint32_t uCount = 0; m_codecs.empty()) {
            GetNumber(&uCount);
        }
        const KroResult result = HandOutAt(m_codecs, iIndex, ppCodec);
        if (KroFailed(result)) {
            KRO_ERROR_THIS("CKroAudioCodecEnumerator::GetCodec(), Invalid arguments, iIndex:"
                           << iIndex << ", codecNumber:" << m_codecs.size() << ", ppCodec:" << ppCodec);
        } else {
            // Relies on HandOutAt succeeding only for an index within the list.
            KRO_DETAIL_THIS("CKroAudioCodecEnumerator::GetCodec(),iIndex:"
                            << iIndex
                            << ",codec type:" << m_codecs[static_cast<size_t>(iIndex)]->Descriptor().eCodecType);
        }
        return result;
    }

private:
    std::vector<RefPtr<CKroAudioCodec>> m_codecs;
    const std::weak_ptr<IZubAudioEngine> m_pAudioEngine;
};

}  // namespace

RefPtr<IKroMediaCodecEnumerator> NewAudioCodecEnumerator(std::weak_ptr<IZubAudioEngine> pAudioEngine) {
    return MakeRef<CKroAudioCodecEnumerator>(std::move(pAudioEngine));
}

}  // namespace kro
