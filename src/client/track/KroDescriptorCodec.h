// The video and gamestate codecs, which are nothing but a static descriptor, and their lists. Nothing in them changes
// after construction, so they need no lock.
#pragma once

#include "track/KroCodec.h"

namespace kro {

class CKroDescriptorCodec : public CKroCodec<IKroMediaCodec> {
public:
    /// `pClassName` is what the log calls the codec.
    CKroDescriptorCodec(const char* pClassName, KroMediaType eMediaType, const CodecDescriptor& descriptor);
    ~CKroDescriptorCodec() override;

    KroResult SetCodecBandwidth(uint32_t) override { return KRO_E_NOTIMPL; }
    KroResult GetCodecBandwidth(uint32_t*) override { return KRO_E_NOTIMPL; }

private:
    const char* const m_pClassName;
};

class CKroVideoCodec final : public CKroDescriptorCodec {
public:
    explicit CKroVideoCodec(const CodecDescriptor& descriptor)
        : CKroDescriptorCodec("CKroVideoCodec", KroMediaType_MainVideo, descriptor) {}
};

class CKroGamestateCodec final : public CKroDescriptorCodec {
public:
    explicit CKroGamestateCodec(const CodecDescriptor& descriptor)
        : CKroDescriptorCodec("CKroGamestateCodec", KroMediaType_Gamestate, descriptor) {}
};

/// Each list has codec objects of its own. Null without memory.
RefPtr<IKroMediaCodecEnumerator> NewVideoCodecEnumerator();
RefPtr<IKroMediaCodecEnumerator> NewGamestateCodecEnumerator();

}  // namespace kro
