#pragma once

#include <functional>
#include <vector>

#include "kro/KroExternalMedia.h"
#include "track/KroAudioTrackImp.h"

namespace kro::test {

/// The least that makes the audio level a track.
class TestAudioTrack final : public CKroObject<Offers<IKroRTPPackObject>, CKroAudioTrack<IKroAudioTrack>> {
public:
    TestAudioTrack() : CKroObject("IKroAudioTrack", KroTrackRole_None) {}

    int32_t GetChannelId() override { return -1; }
    KroResult GetVoiceLevel(uint32_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetVoiceLevel(int32_t*) override { return KRO_E_NOTIMPL; }
    KroResult AddMediaExternalProcessing(IKroMediaExternalProcessing*) override { return KRO_E_NOTIMPL; }
    KroResult RemoveMediaExternalProcessing(IKroMediaExternalProcessing*) override { return KRO_E_NOTIMPL; }

    // The format is dropped, and the call goes to the shared level, which hooks renderers to the
    // RTP channel.
    KroResult AddExternalRenderer(IKroExternalRenderer* pRenderer, KroAudioRawFormat*) override {
        return CKroMediaTrackBase::AddExternalRenderer(pRenderer);
    }

    // Records each call and then fails, so that a test can see whether the caller lets that
    // failure through.
    KroResult UpdateIdentityToInstances() override {
        identities.push_back(Identity().Pack());
        return KRO_E_FAIL;
    }

    std::vector<uint64_t> identities;
};

/// A host's renderer that passes what it gets to the test, and always reports a failure.
struct TestRenderer : IKroExternalRenderer {
    explicit TestRenderer(KroRenderKind eRenderKind = KroRenderKind_Default) : eKind(eRenderKind) {}

    KroRenderKind GetRenderKind() override { return eKind; }
    KroVideoRawType GetPreferredVideoType() override { return ePreferredType; }

    KroResult RenderMediaData(uint32_t uTimestamp, KroMediaFormatType eType, const void* pFormat, const uint8_t* pData,
                              uint32_t uLength) override {
        // The bytes are copied into a vector, so the callback may keep them. It must be set before
        // a block arrives, as an empty std::function throws when called.
        onBlock(uTimestamp, eType, pFormat, {pData, pData + uLength});
        return KRO_E_NOTREADY;
    }

    KroResult RenderMediaData(IKroMediaPackage* pPackage) override {
        // The package is lent for the call; a callback that wants to keep it takes a reference.
        onPicture(*pPackage);
        return KRO_E_NOTREADY;
    }

    KroRenderKind eKind;
    KroVideoRawType ePreferredType = KroVideoUnknown;
    std::function<void(uint32_t, KroMediaFormatType, const void*, const std::vector<uint8_t>&)> onBlock;
    std::function<void(IKroMediaPackage&)> onPicture;
};

}  // namespace kro::test
