// The capture engine that the host feeds, and with it the deliverer list of both engines.
#include <future>
#include <numeric>

#include "../CaptureDoubles.h"
#include "kro/KroMediaPackage.h"
#include "screen/KroScreenFactories.h"

namespace kro::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Pair;

class ExternalCaptureEngineTest : public CaptureTest {
protected:
    ExternalCaptureEngineTest() {
        std::iota(pixels.begin(), pixels.end(), uint8_t{0});
        EXPECT_OK(pEngine->AddObserver(&events));
        EXPECT_OK(pEngine->Start());
    }

    KroResult Push(KroMediaFormatType eType = KroMediaFormatType_VideoRaw) {
        return pInputter->InputMediaData(0, eType, &format, pixels.data(), static_cast<uint32_t>(pixels.size()));
    }

    /// Pushes a picture on another thread, and returns when `sink` holds it; Finish lets it go on.
    void PushAndHoldIn(PictureSink& sink) {
        sink.onPicture = [this] { m_release.get_future().wait(); };
        m_push = std::async(std::launch::async, [this] { return Push(); });
        EXPECT_TRUE(sink.pictures.WaitForCount(1));
    }

    void Finish() {
        m_release.set_value();
        EXPECT_OK(m_push.get());
    }

    KroVideoRawFormat format{KroBGRA32, 4, 2, 5.0f, 1234};
    std::vector<uint8_t> pixels = std::vector<uint8_t>(32);
    CaptureLog events;
    RefPtr<PictureSink> pSink = MakeRef<PictureSink>();
    RefPtr<PictureSink> pAppended = MakeRef<PictureSink>();
    RefPtr<IKroScreenCaptureEngine> pEngine = NewExternalScreenCaptureEngine(pSink.Get());
    RefPtr<IKroExternalInputter> pInputter = Query<IKroExternalInputter>(pEngine);

private:
    std::promise<void> m_release;
    std::future<KroResult> m_push;
};

TEST_F(ExternalCaptureEngineTest, CopiesAPictureOnceForAllDeliverers) {
    pSink->onPicture = [&] { EXPECT_EQ(pAppended->pictures.Count(), 0u); };
    ASSERT_OK(pEngine->AppendVideoDeliverer(pAppended.Get()));
    ASSERT_OK(Push());
    const CapturedPicture picture = pSink->pictures.Items().at(0);
    EXPECT_THAT(picture.Size(), Pair(4, 2));
    EXPECT_EQ(picture.format.uTimestamp, 1234u);
    EXPECT_THAT(pixels, ElementsAreArray(picture.pData, picture.uLength));
    EXPECT_EQ(pAppended->pictures.Items().at(0).pSample, picture.pSample);
}

TEST_F(ExternalCaptureEngineTest, TakesPaddedRowsFromAPackage) {
    KroVideoRawFormatEx padded{KroBGRA32, 2, 2, 5.0f, 1234, 1};
    padded.uStride = 16;
    RefPtr<IKroMediaPackageAllocator> pAllocator;
    ASSERT_OK(KroCreateMediaPackageAllocator(0, pAllocator.Receive()));
    for (const uint32_t uFormatSize : {uint32_t{sizeof(KroVideoRawFormat)}, uint32_t{sizeof(padded)}}) {
        RefPtr<IKroMediaPackage> pPackage;
        uint8_t* p = nullptr;
        ASSERT_OK(pAllocator->GetPackage(KroMediaFormatType_VideoRawEx, uFormatSize, 40, pPackage.Receive()));
        ASSERT_OK(pPackage->GetFormatPointer(&p));
        std::memcpy(p, &padded, uFormatSize);
        ASSERT_OK(pPackage->GetDataPointer(&p));
        std::ranges::copy(pixels, p + 8);
        ASSERT_OK(pPackage->SetDataOffset(8));
        ASSERT_OK(pPackage->SetDataLength(32));
        EXPECT_EQ(pInputter->InputMediaData(pPackage.Get()),
                  uFormatSize == sizeof(padded) ? KRO_S_OK : KRO_E_INVALIDARG);
    }
    const CapturedPicture picture = pSink->pictures.Items().at(0);
    EXPECT_EQ(picture.uStride, 16u);
    EXPECT_EQ(picture.format.uFlag, 0);
    EXPECT_THAT(pixels, ElementsAreArray(picture.pData, picture.uLength));
}

TEST_F(ExternalCaptureEngineTest, DeliversACompressedImageOnlyWhenItDecodes) {
    format = {KroPNG, 2, 1};
    EXPECT_EQ(Push(), KRO_E_FAIL);
    const std::string image = "P6 2 1 255\n\1\2\3\4\5\6";
    pixels.assign(image.begin(), image.end());
    probe.Force("TolanDaxCreateImageDecoder", KRO_E_NOTIMPL, 1);
    EXPECT_EQ(Push(), KRO_E_FAIL);
    EXPECT_TRUE(trace.Has("InputMediaData, don't support PNG for this platform"));
    EXPECT_EQ(pSink->pictures.Count(), 0u);

    ASSERT_OK(Push());
    const CapturedPicture picture = pSink->pictures.Items().at(0);
    EXPECT_EQ(picture.format.eRawType, KroBGRA32);
    EXPECT_EQ(picture.At(1, 0), 0x040506u);
}

TEST_F(ExternalCaptureEngineTest, RefusesAndCountsBadPictures) {
    EXPECT_EQ(pInputter->InputMediaData(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pInputter->InputMediaData(0, KroMediaFormatType_VideoRaw, nullptr, pixels.data(), 32), KRO_E_INVALIDARG);
    EXPECT_EQ(Push(KroMediaFormatType{5}), KRO_E_INVALIDARG);
    format.iHeight = -1;
    EXPECT_EQ(Push(), KRO_E_FAIL);
    format.iHeight = 3;
    EXPECT_EQ(Push(), KRO_E_INVALIDARG);
    EXPECT_TRUE(trace.Has("InputMediaData, Invalid argument, uDataLength=48, uLength=32"));
    EXPECT_OK(pEngine->Stop());
    format.iHeight = 2;
    EXPECT_EQ(Push(), KRO_E_FAIL);
    EXPECT_EQ(pSink->pictures.Count(), 0u);

    KroScreenCaptureStatistics statistics{};
    EXPECT_EQ(pEngine->GetCaptureStatistics(nullptr), KRO_E_INVALIDARG);
    EXPECT_OK(pEngine->GetCaptureStatistics(&statistics));
    EXPECT_EQ(statistics.uFrameCount, 3u);
    EXPECT_EQ(statistics.uFrameHeight, 3u);
    EXPECT_OK(pEngine->Start());
    EXPECT_OK(pEngine->GetCaptureStatistics(&statistics));
    EXPECT_EQ(statistics.uFrameCount, 0u);
}

TEST_F(ExternalCaptureEngineTest, ReportsChangesOfItsStateAndLimits) {
    for (int i = 0; i < 2; ++i) {
        EXPECT_OK(pEngine->SetCaptureFps(15));
        EXPECT_OK(pEngine->SetCaptureMaxFrameSize(1, 2));
        EXPECT_EQ(pEngine->SetCaptureFps(0), KRO_E_FAIL);
        EXPECT_OK(pEngine->SetCaptureMaxFrameSize(0, 720));
    }
    EXPECT_OK(pEngine->Stop());
    EXPECT_THAT(events.Take(), ElementsAre("event 100 0", "event 103 15", "event 102 65538", "event 101 0"));
    uint32_t size[2] = {};
    EXPECT_OK(pEngine->GetCaptureMaxFrameSize(&size[0], &size[1]));
    EXPECT_THAT(size, ElementsAre(1, 2));
}

TEST_F(ExternalCaptureEngineTest, ServesEachDelivererAtItsInterval) {
    EXPECT_EQ(pEngine->AppendVideoDeliverer(nullptr), KRO_E_INVALIDARG);
    EXPECT_OK(pEngine->ConfigVideoDeliverInterval(pAppended.Get(), 9000));
    EXPECT_OK(pEngine->AppendVideoDeliverer(pAppended.Get()));
    EXPECT_OK(pEngine->AppendVideoDeliverer(pAppended.Get()));
    EXPECT_EQ(pAppended->GetReference(), 2u);
    EXPECT_OK(Push());
    EXPECT_OK(Push());
    EXPECT_EQ(pAppended->pictures.Take().size(), 2u);

    EXPECT_OK(pEngine->ConfigVideoDeliverInterval(pAppended.Get(), 500));
    for (format.uTimestamp = 0; format.uTimestamp <= 1200; format.uTimestamp += 100) {
        EXPECT_OK(Push());
        yqControl::AdvanceClock(100ms);
    }
    std::vector<uint32_t> times;
    for (const CapturedPicture& picture : pAppended->pictures.Take()) {
        times.push_back(picture.format.uTimestamp);
    }
    EXPECT_THAT(times, ElementsAre(0, 500, 1000));
}

TEST_F(ExternalCaptureEngineTest, RemovalNeverStallsWhilePicturesFlow) {
    pSink->onPicture = [&] { pSink->pictures.Take(); };
    std::atomic<bool> bFlowing = true;
    auto flow = std::async(std::launch::async, [&] {
        while (bFlowing) {
            EXPECT_OK(Push());
        }
    });
    for (int i = 0; i < 50; ++i) {
        const RefPtr<PictureSink> pBrief = MakeRef<PictureSink>();
        EXPECT_OK(pEngine->AppendVideoDeliverer(pBrief.Get()));
        EXPECT_TRUE(pBrief->pictures.WaitForCount(1));
        EXPECT_OK(pEngine->RemoveVideoDeliverer(pBrief.Get()));
        EXPECT_EQ(pBrief->GetReference(), 1u);
    }
    bFlowing = false;
    flow.get();

    pAppended->onPicture = [&] { EXPECT_OK(pEngine->RemoveVideoDeliverer(pAppended.Get())); };
    EXPECT_OK(pEngine->AppendVideoDeliverer(pAppended.Get()));
    EXPECT_OK(Push());
    EXPECT_OK(Push());
    EXPECT_EQ(pAppended->pictures.Count(), 1u);
    EXPECT_FALSE(trace.Has("deliver callback blocked"));
}

TEST_F(ExternalCaptureEngineTest, RemovalGivesUpOnABlockedDelivererWhichStaysAlive) {
    ASSERT_OK(pEngine->AppendVideoDeliverer(pAppended.Get()));
    PushAndHoldIn(*pAppended);
    EXPECT_OK(pEngine->RemoveVideoDeliverer(pAppended.Get()));
    EXPECT_TRUE(trace.Has(
        KroTraceLevel_Error,
        "CKroAsScreenCaptureEngineBase<Interface>::WaitForDeliverDone, deliver callback blocked for more than 1.2 seconds."));
    EXPECT_EQ(pAppended->GetReference(), 2u);
    Finish();
    EXPECT_EQ(pAppended->GetReference(), 1u);
}

TEST_F(ExternalCaptureEngineTest, StopWaitsForAPictureOnItsWay) {
    PushAndHoldIn(*pSink);
    events.Take();
    auto stop = std::async(std::launch::async, [&] { return pEngine->Stop(); });
    EXPECT_TRUE(WaitFor([&] { return Push(KroMediaFormatType{5}) == KRO_E_FAIL; }));
    EXPECT_THAT(events.Take(), testing::IsEmpty());
    Finish();
    EXPECT_OK(stop.get());
    EXPECT_THAT(events.Take(), ElementsAre("event 101 0"));
}

}  // namespace
}  // namespace kro::test
