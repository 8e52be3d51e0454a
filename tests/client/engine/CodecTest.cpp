/*
 * Codec enumerators for video, game state and audio are turned into lines of text and compared as
 * whole lists. Ask reads a property and tests its null check in one go, and List and At work on
 * the enumerator held in m_pList. The later tests are about lifetimes: a codec outlives its list,
 * and asking an audio list for its number builds new codec objects. Audio lists can also be built
 * from a running audio engine, whose unusable entries are left out.
 */
#include "AudioEngineTest.h"
#include "kro/KroAudioEngineTypes.h"
#include "kro/KroMediaCodec.h"

namespace kro::test {
namespace {

using ::testing::ElementsAre;

// Codec is deduced from the object alone; type_identity_t keeps the getter out of the deduction. A
// getter that belongs to a base interface can thus be used on a derived one.
template <typename Codec, typename T>
T Ask(Codec& codec, KroResult (std::type_identity_t<Codec>::*pGet)(T*)) {
    T value{};
    EXPECT_OK((codec.*pGet)(&value));
    EXPECT_EQ((codec.*pGet)(nullptr), KRO_E_INVALIDARG);
    return value;
}

class Codecs : public AudioEngineTest {
protected:
    RefPtr<IKroMediaCodec> At(int32_t iIndex) {
        RefPtr<IKroMediaCodec> pCodec;
        EXPECT_OK(m_pList->GetCodec(iIndex, pCodec.Receive()));
        return pCodec;
    }

    /// "type name payload/clock" of each codec of a new list.
    std::vector<std::string> List(KroMediaType eMediaType) {
        // Replaces the list of an earlier call, so At refers to the newest list.
        EXPECT_OK(m_pEngine->CreateMediaCodecEnumerator(eMediaType, m_pList.Receive()));
        // The parentheses make this a vector of that many empty strings, which the loop then
        // fills.
        std::vector<std::string> result(Ask(*m_pList, &IKroMediaCodecEnumerator::GetNumber));
        for (int32_t i = 0; std::string & text : result) {
            const RefPtr<IKroMediaCodec> pCodec = At(i++);
            EXPECT_EQ(Ask(*pCodec, &IKroMediaCodec::GetMediaType), eMediaType);
            char name[32];
            // Goes in as the size of the buffer and comes back as the length of the name. The name
            // has no terminator, so the text is built from the range.
            int32_t iLength = sizeof(name);
            EXPECT_OK(pCodec->GetCodecName(name, &iLength));
            text = std::to_string(Ask(*pCodec, &IKroMediaCodec::GetCodecType)) + " " +
                   std::string(name, name + iLength) + " " +
                   std::to_string(Ask(*pCodec, &IKroMediaCodec::GetPayloadType)) + "/" +
                   std::to_string(Ask(*pCodec, &IKroMediaCodec::GetClockRate));
        }
        return result;
    }

    RefPtr<IKroMediaCodecEnumerator> m_pList;
};

TEST_F(Codecs, EachMediaListsItsOwn) {
    EXPECT_THAT(List(KroMediaType_MainVideo),
                ElementsAre("100 H264 97/90000", "102 H265-HEVC 99/90000", "104 AV1 96/90000"));
    EXPECT_EQ(At(0)->SetCodecBandwidth(1), KRO_E_NOTIMPL);
    // The list has four entries, but only the first is filled. The others have type 0 and an empty
    // name, hence the two spaces.
    EXPECT_THAT(List(KroMediaType_Gamestate), ElementsAre("256 gamestate 100/90000", "0  0/0", "0  0/0", "0  0/0"));
    // Checked before the audio list is requested: the video and game state lists need no audio
    // engine.
    EXPECT_FALSE(m_pEngine->IsAudioEngineCreated());
    EXPECT_THAT(List(KroMediaType_MainAudio),
                ElementsAre("1 PCMU 0/8000", "2 PCMA 8/8000", "5 ITU_G722 9/8000", "3 iLBC 102/8000",
                            "4 OPUS 101/48000", "6 CN 13/8000", "7 ITU_G729 18/8000", "8 ITU_G722.1 103/16000",
                            "9 ITU_G722.1 104/16000", "10 PELLIT_HP 105/48000", "11 PELLIT_ULP 106/48000"));
}

TEST_F(Codecs, BadIndexesAndShortBuffersAreRefused) {
    for (const KroMediaType eMediaType : {KroMediaType_MainAudio, KroMediaType_MainVideo}) {
        const auto iCount = static_cast<int32_t>(List(eMediaType).size());
        RefPtr<IKroMediaCodec> pCodec;
        EXPECT_EQ(m_pList->GetCodec(-1, pCodec.Receive()), KRO_E_INVALIDARG);
        // The count itself is the first index past the end.
        EXPECT_EQ(m_pList->GetCodec(iCount, pCodec.Receive()), KRO_E_INVALIDARG);
        EXPECT_EQ(m_pList->GetCodec(0, nullptr), KRO_E_INVALIDARG);

        pCodec = At(0);
        // The codec must stay usable after its list has been released.
        m_pList.Reset();
        // Both names have four letters. A length of 3 is one too short, 4 fits exactly, and the
        // fifth x survives because no terminator is written.
        char name[] = "xxxxx";
        for (int32_t iLength : {3, -1}) {
            EXPECT_EQ(pCodec->GetCodecName(name, &iLength), KRO_E_INVALIDARG);
        }
        EXPECT_EQ(pCodec->GetCodecName(name, nullptr), KRO_E_INVALIDARG);
        int32_t iLength = 4;
        EXPECT_OK(pCodec->GetCodecName(name, &iLength));
        EXPECT_STREQ(name, eMediaType == KroMediaType_MainAudio ? "PCMUx" : "H264x");
    }
}

TEST_F(Codecs, AudioSettingsBelongToOneObject) {
    ASSERT_OK(m_pEngine->CreateMediaCodecEnumerator(KroMediaType_MainAudio, m_pList.Receive()));
    const auto bandwidth = [&](int32_t iIndex) { return Ask(*At(iIndex), &IKroMediaCodec::GetCodecBandwidth); };
    EXPECT_THAT((std::vector{bandwidth(4), bandwidth(6), bandwidth(7), bandwidth(8)}),
                ElementsAre(25000, 8000, 24000, 32000));

    // The downcast is valid only because the list was created for audio.
    const RefPtr<IKroAudioCodec> pOpus = static_cast<IKroAudioCodec*>(At(4).Get());
    EXPECT_EQ(Ask(*pOpus, &IKroAudioCodec::GetEncodeFrameSize), 960u);
    // Zero is accepted but not stored as such: the size reads back as 20 below.
    EXPECT_OK(pOpus->SetEncodeFrameSize(0));
    EXPECT_OK(pOpus->SetCodecVersion(2));
    EXPECT_OK(pOpus->SetCodecBandwidth(40000));
    // Asking the list again gives the same object, so the change made through pOpus shows.
    EXPECT_EQ(bandwidth(4), 40000u);

    // Called for its effect: the list gets new codec objects. Index 4 is back at 25000, while
    // pOpus still holds the old object with its own frame size and version.
    Ask(*m_pList, &IKroMediaCodecEnumerator::GetNumber);
    EXPECT_EQ(bandwidth(4), 25000u);
    EXPECT_EQ(Ask(*pOpus, &IKroAudioCodec::GetEncodeFrameSize), 20u);
    EXPECT_EQ(Ask(*pOpus, &IKroAudioCodec::GetCodecVersion), 2);
}

TEST_F(Codecs, AudioListSkipsUnusableEntriesAndOutlivesTheAudioEngine) {
    StartAudio();
    // Fails once, for the first entry, so PCMU is missing from the list.
    m_probe.Force("GetCodecByIndex", ZUB_E_NO_CODEC, 1);
    zubControl::EditAnswers(kCallId, "GetCodecByIndex", [](void* pEntry, int32_t iIndex) {
        // From index 3 on, odd entries get a name length of 1024 and even ones -1. Both make an
        // entry unusable, which leaves indexes 1 and 2.
        if (iIndex > 2) {
            static_cast<AudioCodecEntry*>(pEntry)->iEncodingNameLength = iIndex % 2 ? 1024 : -1;
        }
    });
    EXPECT_THAT(List(KroMediaType_MainAudio), ElementsAre("2 PCMA 8/8000", "5 ITU_G722 9/8000"));

    m_pEngine->Uninit();
    uint32_t uCount = 99;
    // Counting needs the audio engine and fails without touching the output, but the codecs
    // already listed can still be fetched.
    EXPECT_EQ(m_pList->GetNumber(&uCount), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(uCount, 99u);
    EXPECT_EQ(Ask(*At(1), &IKroMediaCodec::GetCodecType), KroCodecType_G722);
}

}  // namespace
}  // namespace kro::test
