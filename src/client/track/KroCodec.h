#pragma once

#include <algorithm>

#include "core/KroCodecTables.h"
#include "core/KroOutPointer.h"
#include "kro/KroMediaCodec.h"
#include "platform/util/KroObject.h"

namespace kro {

/// The getters that codecs of every media share. What they read never changes, so they work from any thread.
template <typename Interface>
class CKroCodec : public CKroObject<Offers<IKroMediaCodec>, Interface> {
public:
    KroResult GetMediaType(KroMediaType* pType) override { return WriteOut(pType, m_eMediaType); }
    KroResult GetCodecType(KroCodecType* pType) override { return WriteOut(pType, m_descriptor.eCodecType); }
    KroResult GetPayloadType(uint32_t* pPayloadType) override {
        return WriteOut(pPayloadType, m_descriptor.uPayloadType);
    }
    KroResult GetClockRate(uint32_t* pClockRate) override { return WriteOut(pClockRate, m_descriptor.uClockRate); }

    KroResult GetCodecName(char* pBuffer, int32_t* pLength) override {
        if (!pBuffer || !pLength || *pLength < int64_t{m_descriptor.uNameLength}) {
            return KRO_E_INVALIDARG;
        }
        std::copy_n(m_descriptor.szName, m_descriptor.uNameLength, pBuffer);
        *pLength = static_cast<int32_t>(m_descriptor.uNameLength);
        return KRO_S_OK;
    }

    const CodecDescriptor& Descriptor() const { return m_descriptor; }

protected:
    /// The name is not copied: its text must outlive the codec.
    CKroCodec(KroMediaType eMediaType, const CodecDescriptor& descriptor)
        : m_eMediaType(eMediaType), m_descriptor(descriptor) {}

private:
    const KroMediaType m_eMediaType;
    const CodecDescriptor m_descriptor;
};

}  // namespace kro
