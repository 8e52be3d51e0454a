/*
 * Checks the adapters through which an audio track hands sound to a host's renderers and
 * processing objects. The track keeps one adapter for each host object and finds it again by that
 * object's address. A renderer's adapter turns the engine's format into the host's before it
 * passes a block on; a processing adapter lets the host change the samples where they lie. The
 * last two tests call the adapters directly, without any sound running through the track.
 */
#include <bit>

#include <gmock/gmock.h>

#include "TestTracks.h"
#include "support/Results.h"

namespace kro::test {
namespace {

using testing::ElementsAre;

/// Doubles every byte.
struct Doubler : IKroMediaExternalProcessing {
    // The sums wrap at 256. KRO_S_FALSE is returned so that a test can tell this result from a
    // plain success made up on the way.
    KroResult ProcessMediaData(uint32_t, const KroAudioRawFormat* pFormat, uint8_t* pData, uint32_t uLength,
                               uint64_t uValue1, uint32_t uValue2) override {
        std::for_each(pData, pData + uLength, [](uint8_t& uByte) { uByte *= 2; });
        seen = {pFormat->iSampleRate, uValue1, uValue2};
        return KRO_S_FALSE;
    }

    std::tuple<int32_t, uint64_t, uint32_t> seen;
};

class AudioTrack : public testing::Test {
protected:
    RefPtr<TestAudioTrack> pTrack = MakeRef<TestAudioTrack>();
    EngineAudioFormat block = MakeEngineAudioFormat(2, 48000, 16);
    // One stereo frame of 16-bit samples: 2 channels of 2 bytes.
    uint8_t samples[4] = {1, 2, 3, 4};
};

TEST_F(AudioTrack, KeepsOneAdapterPerRendererAndRefusesADuplicate) {
    TestRenderer first;
    TestRenderer second;
    auto* pFirst = pTrack->AddExternalAudioDataRender(&first, 0);
    auto* pSecond = pTrack->AddExternalAudioDataRender(&second, 0);
    ASSERT_TRUE(pFirst && pSecond);
    EXPECT_EQ(pTrack->AddExternalAudioDataRender(&first, 0), nullptr);
    EXPECT_EQ(pTrack->AddExternalAudioDataRender(nullptr, 0), nullptr);
    EXPECT_EQ(pTrack->GetAudioExternalAudioDataTransport(&first), pFirst);

    pTrack->RemoveExternalAudioDataRender(&first);
    // Removing a renderer that is already gone does nothing.
    pTrack->RemoveExternalAudioDataRender(&first);
    // The remaining adapters pass to the caller, so pSecond can still be compared while the track
    // no longer finds it.
    const auto left = pTrack->ClearExternalAudioDataRenders();
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left[0].get(), pSecond);
    EXPECT_EQ(pTrack->GetAudioExternalAudioDataTransport(&second), nullptr);
}

TEST_F(AudioTrack, GivesAProcessingObjectTheSameAdapterAgain) {
    Doubler first;
    Doubler second;
    // Finding never creates an adapter, while getting creates one on first use and returns it from
    // then on.
    EXPECT_EQ(pTrack->FindMediaExternalProcessing(&first), nullptr);
    EXPECT_EQ(pTrack->GetMediaExternalProcessing(nullptr), nullptr);
    auto* pAdapter = pTrack->GetMediaExternalProcessing(&first);
    ASSERT_NE(pAdapter, nullptr);
    EXPECT_EQ(pTrack->GetMediaExternalProcessing(&first), pAdapter);
    EXPECT_NE(pTrack->GetMediaExternalProcessing(&second), pAdapter);

    pTrack->DeleteMediaExternalProcessing(&first);
    EXPECT_EQ(pTrack->FindMediaExternalProcessing(&first), nullptr);
    EXPECT_NE(pTrack->FindMediaExternalProcessing(&second), nullptr);
    pTrack->ClearMediaExternalProcessings();
    EXPECT_EQ(pTrack->FindMediaExternalProcessing(&second), nullptr);
}

TEST_F(AudioTrack, ARendererGetsEachBlockWithEveryByteOfItsFormatWritten) {
    using Words = std::array<uint32_t, 6>;
    block.uCSI = 7;
    block.uFlag = 3;
    TestRenderer renderer;
    int iBlocks = 0;
    renderer.onBlock = [&](uint32_t uTimestamp, KroMediaFormatType eType, const void* pFormat, const auto& data) {
        ++iBlocks;
        EXPECT_EQ(std::tuple(uTimestamp, eType), std::tuple(500u, KroMediaFormatType_AudioRaw));
        // The struct is compared as six whole words, so a byte left unset would show. In the last
        // one the flag 3 fills the upper 16 bits and the lower 16 must be zero.
        EXPECT_THAT(std::bit_cast<Words>(*static_cast<const KroAudioRawFormat*>(pFormat)),
                    ElementsAre(1, 2, 48000, 16, 7, 0x00030000));
        EXPECT_THAT(data, ElementsAre(1, 2, 3, 4));
    };
    CKroAudioDataExternalTransport adapter;
    // No renderer, no bytes, no data and no format are each refused before the renderer is called.
    // The last call does reach it, and the KRO_E_NOTREADY is the renderer's own answer passed
    // back.
    EXPECT_EQ(adapter.SendData(samples, 4, &block, 500), KRO_E_INVALIDPOINTER);
    adapter.SetExternalRenderer(&renderer);
    EXPECT_EQ(adapter.SendData(samples, 0, &block, 500), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(adapter.SendData(nullptr, 4, &block, 500), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(adapter.SendData(samples, 4, nullptr, 500), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(adapter.SendData(samples, 4, &block, 500), KRO_E_NOTREADY);
    EXPECT_EQ(iBlocks, 1);
}

TEST_F(AudioTrack, AProcessingObjectChangesTheBlockInPlace) {
    Doubler doubler;
    auto* pAdapter = pTrack->GetMediaExternalProcessing(&doubler);
    // Refused before the samples are touched; otherwise the next call would leave 4, 8, 12, 16.
    EXPECT_EQ(pAdapter->OnMediaProcessing(samples, 4, nullptr, 5, 6), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(pAdapter->OnMediaProcessing(samples, 4, &block, 5, 6), KRO_S_FALSE);
    EXPECT_THAT(samples, ElementsAre(2, 4, 6, 8));
    EXPECT_EQ(doubler.seen, std::tuple(48000, 5u, 6u));
}

}  // namespace
}  // namespace kro::test
