/*
 * Checks the deliverer that passes engine pictures and encoded frames to a host's renderer. A
 * picture travels as a package that either wraps the engine's sample itself or, if the renderer
 * prefers another type, a converted sample from the global allocator. Comparing pixel addresses
 * tells the two apart. The tests also follow who holds packages and samples, since a package is
 * used again after the renderer has released it. Delivery succeeds throughout even though
 * TestRenderer reports a failure each time.
 */
#include <gmock/gmock.h>

#include "TestTracks.h"
#include "backends/util/YqProbe.h"
#include "core/KroGlobals.h"
#include "core/KroOptionTable.h"
#include "kro/KroMediaPackage.h"
#include "support/Results.h"
#include "track/KroExternalVideoDeliverer.h"

namespace kro::test {
namespace {

using testing::ElementsAre;

class VideoDeliverer : public testing::Test {
protected:
    void SetUp() override {
        RefPtr<tolan::IDaxVideoSampleAllocator> pAllocator;
        ASSERT_OK(tolan::CreateVideoSampleAllocator2(64, pAllocator.Receive(), 0, 0));
        SetVideoSampleAllocator(pAllocator);
        ASSERT_OK(CreateExternalVideoDeliverer(&renderer, pDeliverer.Receive()));

        const tolan::VideoFormat format{KroI420, 4, 4};
        ASSERT_OK(pAllocator->GetSample(&format, pWhite.Receive(), true));
        pWhite->GetBufferPointer(&pPixels);
        // A 4 by 4 I420 picture has 16 luma bytes followed by 4 + 4 chroma bytes. The inner call
        // returns the end of the luma, where the outer one goes on; 235 with 128 is white in video
        // range.
        std::fill_n(std::fill_n(pPixels, 16, 235), 8, 128);
    }

    // The allocator is global and would otherwise stay set for the next test.
    void TearDown() override { SetVideoSampleAllocator(nullptr); }

    /// What the renderer gets when it prefers that type.
    RefPtr<IKroMediaPackage> Deliver(KroVideoRawType ePreferred) {
        RefPtr<IKroMediaPackage> pKept;
        renderer.ePreferredType = ePreferred;
        // The callback refers to the local pKept, so it must not run after Deliver has returned. A
        // test that later delivers a picture by itself sets its own callback first.
        renderer.onPicture = [&](IKroMediaPackage& package) { pKept = &package; };
        EXPECT_OK(pDeliverer->DeliverImage(pWhite.Get()));
        return pKept;
    }

    static uint8_t* PixelsOf(const RefPtr<IKroMediaPackage>& pPackage) {
        uint8_t* pData = nullptr;
        pPackage->GetDataPointer(&pData);
        return pData;
    }

    TestRenderer renderer;
    RefPtr<tolan::IDaxVideoDeliverer> pDeliverer;
    RefPtr<tolan::IDaxVideoSample> pWhite;
    uint8_t* pPixels = nullptr;
};

TEST_F(VideoDeliverer, PassesThePictureWithoutACopyUnlessItCanAndMustConvert) {
    EXPECT_EQ(pDeliverer->DeliverImage(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(PixelsOf(Deliver(KroVideoUnknown)), pPixels);
    EXPECT_EQ(PixelsOf(Deliver(KroI420)), pPixels);
    // If no sample can be had or the conversion fails, the renderer still gets the original
    // picture, and delivery counts as a success. The probe lasts for one pass, so the failures are
    // tried one at a time.
    for (const char* pFailing : {"Allocator::GetSample", "Converter::Convert"}) {
        CYqProbe probe;
        probe.Force(pFailing, KRO_E_FAIL);
        EXPECT_EQ(PixelsOf(Deliver(KroBGRA32)), pPixels) << pFailing;
    }
    SetVideoSampleAllocator(nullptr);
    EXPECT_EQ(PixelsOf(Deliver(KroBGRA32)), pPixels);
}

TEST_F(VideoDeliverer, ServesAPackageAgainOnlyOnceTheRendererHasLetItGo) {
    const tolan::VideoFormat format{KroI420, 4, 4};
    RefPtr<tolan::IDaxVideoSample> pOther;
    ASSERT_OK(GetVideoSampleAllocator()->GetSample(&format, pOther.Receive(), true));
    RefPtr<IKroMediaPackage> pKept = Deliver(KroVideoUnknown);
    IKroMediaPackage* pSeen = nullptr;
    renderer.onPicture = [&](IKroMediaPackage& package) { pSeen = &package; };
    EXPECT_OK(pDeliverer->DeliverImage(pOther.Get()));
    // The first package is still held, so the second picture needs another one, and the pixels of
    // the first stay as they were.
    EXPECT_NE(pSeen, pKept.Get());
    EXPECT_EQ(PixelsOf(pKept), pPixels);
    pKept = nullptr;

    // Just an address to compare, not a reference; holding one would keep the package from being
    // used again.
    IKroMediaPackage* const pLetGo = pSeen;
    EXPECT_OK(pDeliverer->DeliverImage(pWhite.Get()));
    EXPECT_EQ(pSeen, pLetGo);
    // Release returns the count that is left. A result of 1 means that the fixture alone holds the
    // picture, so neither package kept it.
    pWhite->AddRef();
    EXPECT_EQ(pWhite->Release(), 1u) << "the package let go of the picture after the renderer";
}

TEST_F(VideoDeliverer, AConvertedPictureKeepsItsExtras) {
    const uint8_t plane[4] = {9, 8, 7, 6};
    const tolan::SampleRecord side{{1, 2, 3, 4}};
    pWhite->SetAuxPlane(plane, 2, 2);
    pWhite->SetAuxPlaneType(tolan::AuxPlane_Present);
    pWhite->SetSideData(&side, 1);

    const auto pPackage = Deliver(KroBGRA32);
    uint8_t* pFormat = nullptr;
    pPackage->GetFormatPointer(&pFormat);
    // Stops here if no conversion took place: the next line reads 4 * 4 * 4 = 64 bytes, and the
    // I420 picture has 24. White gives 255 in each byte, alpha included.
    ASSERT_EQ(ReadValue<KroVideoRawFormat>(pFormat).eRawType, KroBGRA32);
    EXPECT_THAT(std::vector(PixelsOf(pPackage), PixelsOf(pPackage) + 64), testing::Each(255));

    auto& picture = dynamic_cast<IKroVideoSamplePackage&>(*pPackage);
    uint8_t* pPlane = nullptr;
    ASSERT_OK(picture.GetAuxPlanePointer(&pPlane));
    EXPECT_THAT(std::vector(pPlane, pPlane + 4), testing::ElementsAreArray(plane));
    uint32_t record[4] = {};
    EXPECT_OK(picture.GetSideRecord(0, record));
    EXPECT_THAT(record, ElementsAre(1, 2, 3, 4));
}

TEST_F(VideoDeliverer, AnEncodedFrameArrivesWithItsRecord) {
    std::array<uint32_t, 11> words{};
    renderer.onBlock = [&](uint32_t uTimestamp, KroMediaFormatType eType, const void* pFormat, const auto& data) {
        EXPECT_EQ(std::tuple(uTimestamp, eType), std::tuple(1000u, KroMediaFormatType_VideoEncoded));
        EXPECT_THAT(data, ElementsAre(0, 0, 1));
        words = ReadValue<decltype(words)>(pFormat);
    };
    // The time 1000 reaches the renderer both as the timestamp argument and as the second word,
    // and the final 5 as the top byte of the last word.
    const tolan::VideoFormat description{KroI420, 640, 360, 30, 1000, 0, 5};
    const uint8_t frame[] = {0, 0, 1};
    const auto pTransport = Query<tolan::IDaxVideoTransport>(pDeliverer);
    // The two flags land in different places: the end of a picture sets the fourth word to 1, and
    // a key frame turns the eighth from 0x0001 into 0x0101.
    EXPECT_OK(pTransport->SendEncodedFrame(&description, frame, 3, tolan::EncodedFrame_EndOfPicture));
    EXPECT_THAT(words, ElementsAre(100, 1000, 90000, 1, 0, 640, 360, 0x0001, 0, 0, 0x05000000));
    EXPECT_OK(pTransport->SendEncodedFrame(&description, frame, 3, tolan::EncodedFrame_KeyFrame));
    EXPECT_THAT(words, ElementsAre(100, 1000, 90000, 0, 0, 640, 360, 0x0101, 0, 0, 0x05000000));
}

TEST_F(VideoDeliverer, OffersItselfAndNothingElse) {
    void* pInterface = nullptr;
    EXPECT_EQ(Query<tolan::IDaxVideoDeliverer>(pDeliverer), pDeliverer);
    EXPECT_EQ(pDeliverer->QueryInterface(tolan::KROIID_IDaxVideoSample, &pInterface), KRO_E_NOTAVAILABLE);
    EXPECT_EQ(pDeliverer->QueryInterface(tolan::KROIID_IDaxVideoDeliverer, nullptr), KRO_E_INVALIDPOINTER);
    // Zero shows that the fixture's reference was the last one, so the queries above, failed ones
    // included, left none behind.
    EXPECT_EQ(pDeliverer.Detach()->Release(), 0u);
}

}  // namespace
}  // namespace kro::test
