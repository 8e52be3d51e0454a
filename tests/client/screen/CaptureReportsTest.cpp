// What the capture engine makes of the sharing module's notifications and frames.
#include <future>

#include "CaptureEngineFixture.h"
#include "platform/util/YqThread.h"

namespace kro::test {
namespace {

using namespace share_module;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

/// Keeps the callback thread busy while it lives.
class BlockedCallbackThread {
public:
    BlockedCallbackThread() {
        PostInvokeEvent(m_pThread.get(), [released = m_release.get_future()] { released.wait(); });
    }
    ~BlockedCallbackThread() {
        m_release.set_value();
        yqControl::Settle();
    }

private:
    YqSingletonThread m_pThread = HoldSingletonThread("kro_share_capturer_cb");
    std::promise<void> m_release;
};

/// A BGRA frame whose pixels tell their place: x in the green byte, y (from the top) in the blue one.
struct TestFrame final : IShareFrame {
    TestFrame(uint32_t uWidth, uint32_t uHeight, int32_t iRowBytes, ShareFrameBufferFactory* pFactory = nullptr)
        : size{uWidth, uHeight}, iStride(iRowBytes), iLength(iRowBytes * static_cast<int32_t>(uHeight)) {
        if (pFactory) {
            pBuffer = pFactory->Create(eFormat, uWidth, uHeight, static_cast<uint32_t>(iStride), GetTimestamp());
            pData = pBuffer->GetBuffer();
        } else {
            memory.resize(static_cast<size_t>(iLength));
            pData = memory.data();
        }
        for (uint32_t y = 0; y < uHeight; ++y) {
            for (uint32_t x = 0; x < uWidth; ++x) {
                uint8_t* p = pData + (uHeight - 1 - y) * static_cast<uint32_t>(iStride) + x * 4;
                p[0] = static_cast<uint8_t>(y);
                p[1] = static_cast<uint8_t>(x);
            }
        }
    }
    TestFrame(const TestFrame&) = delete;
    ~TestFrame() {
        if (pBuffer) {
            pBuffer->Destroy();
        }
    }

    ShareFrameBuffer* GetFrameBuffer() override { return pBuffer; }
    uint32_t GetTimestamp() override { return 1234; }
    uint8_t* GetData() override { return pData; }
    int32_t GetDataLength() override { return iLength; }
    int32_t GetStride() override { return iStride; }
    ShareFormat GetFormat() override { return eFormat; }
    void GetSize(uint32_t* pWidth, uint32_t* pHeight) override {
        *pWidth = size.width;
        *pHeight = size.height;
    }

    ShareFormat eFormat = ShareFormat_BGRA;
    ShareSize size;
    int32_t iStride;
    int32_t iLength;
    std::vector<uint8_t> memory;
    ShareFrameBuffer* pBuffer = nullptr;
    uint8_t* pData = nullptr;
};

/// The test plays the module's part on a window capturer that is not started.
class CaptureReportsTest : public CaptureEngineTest {
protected:
    CaptureReportsTest() {
        EXPECT_OK(pEngine->AddSharedWindow(WindowHandle(kChatWindow)));
        events.Take();
        trace.Clear();
    }

    IShareCaptureEngineSink& Report() { return *module->CapturerSink(); }

    std::vector<CapturedPicture> Deliver(TestFrame& frame, ShareRect update) {
        Report().OnCaptureData(&frame, &update);
        return pSink->pictures.Take();
    }
};

TEST_F(CaptureReportsTest, PostsNotificationsInOrderWithCopiesOfTheirData) {
    events.onNotification = [] { EXPECT_EQ(yqControl::CurrentThreadName(), "kro_share_capturer_cb"); };
    {
        const BlockedCallbackThread blocked;
        for (const ShareSize size : {ShareSize{1, 2}, ShareSize{3, 4}}) {
            Report().OnCaptureDisplaySizeChanged(&size);
        }
        Report().OnCapturedWindowChanged(std::vector<uint64_t>{5, 6}.data(), 2);
        Report().OnCapturedWindowChanged(nullptr, 0);
        Report().OnCaptureStatusChanged(ShareCaptureState{5});
        Report().OnCaptureStatusChanged(ShareCaptureState_Interrupted);
        Report().OnError(0x46034102);
        Report().OnError(0x46034104);
    }
    EXPECT_THAT(events.Take(),
                ElementsAre("size 3 4", "size 3 4", "windows 5 6", "no windows", "status 7",
                            "error " + std::to_string(0x46034102), "error " + std::to_string(KRO_E_FAIL)));
    events.onNotification = nullptr;
}

TEST_F(CaptureReportsTest, RoutesCaptureEventsByType) {
    {
        const BlockedCallbackThread blocked;
        for (const uint32_t uType : {1001u, 6u, 1005u, 2u, 1003u, 4u, 1006u}) {
            Report().OnCaptureEvent(uType, 9, nullptr);
        }
        Report().OnCaptureEvent(1006, 4, nullptr);
    }
    EXPECT_THAT(events.Take(), ElementsAre("event 2 9", "event 4 9", "event 6 9", "event 1005 9", "event 1003 9",
                                           "event 1006 9", "event 1003 -3817"));
    EXPECT_THAT(probe.Calls({"HandleShareCaptureEvent"}),
                ElementsAre("HandleShareCaptureEvent(1005, 9)", "HandleShareCaptureEvent(1003, 9)",
                            "HandleShareCaptureEvent(1003, -3817)"));
    EXPECT_TRUE(trace.Has("OnCaptureEvent::fireEvent,eventType=4,eventData=9,"));
    for (const char* pszQuiet : {"eventType=2,", "eventType=6,", "eventType=1001,"}) {
        EXPECT_FALSE(trace.Has(pszQuiet)) << pszQuiet;
    }

    ASSERT_OK(pEngine->AddScreenSource(Source(KroScreenSourceType_Desktop, 0).Get()));
    Report().OnCaptureEvent(1006, 4, nullptr);
    EXPECT_THAT(events.Take(), ElementsAre("event 5 2", "event 1006 4"));
}

TEST_F(CaptureReportsTest, QueuedNotificationsEndWithTheEngine) {
    {
        const BlockedCallbackThread blocked;
        const ShareSize size{1, 2};
        Report().OnCaptureDisplaySizeChanged(&size);
        pEngine.Reset();
    }
    EXPECT_THAT(events.Take(), IsEmpty());
}

TEST_F(CaptureReportsTest, AnObserverMayReleaseTheEngine) {
    events.onNotification = [&] { pEngine.Reset(); };
    {
        const BlockedCallbackThread blocked;
        Report().OnError(1);
        Report().OnError(2);
    }
    EXPECT_EQ(events.Take().size(), 1u);
    EXPECT_EQ(module->CapturerCount(), 0u);
}

TEST_F(CaptureReportsTest, CutsTheUpdatedPartOutOfAFrameAndCopiesOnlyForeignMemory) {
    struct Case {
        uint32_t uFrameWidth;
        ShareRect update;
        KroScreenRect expected;
    };
    const Case cases[] = {
        {64, {0, 0, 64, 48}, {0, 0, 64, 48}},       {64, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 64, 48}},
        {63, {0, 0, 63, 48}, {0, 0, 62, 48}},       {64, {0, 0, 17, 17}, {0, 0, 16, 16}},
        {64, {48, 0, 64, 16}, {48, 0, 16, 16}},  // The last bytes of the frame's memory.
        {64, {10, 20, 100, 100}, {10, 20, 54, 28}},
    };
    constexpr int32_t kStride = 272;
    for (const bool bOwnBuffer : {true, false}) {
        for (const auto& [uFrameWidth, update, expected] : cases) {
            SCOPED_TRACE(testing::Message() << bOwnBuffer << ": " << update.left << ".." << update.right);
            TestFrame frame(uFrameWidth, 48, kStride, bOwnBuffer ? module->FrameBufferFactory() : nullptr);
            const CapturedPicture picture = Deliver(frame, update).at(0);
            const auto [x, y, width, height] = expected;
            ASSERT_THAT(picture.Size(), Pair(width, height));
            EXPECT_EQ(picture.format.uTimestamp, 1234u);
            EXPECT_EQ(picture.At(0, 0), static_cast<uint32_t>(x << 8 | y));
            EXPECT_EQ(picture.At(width - 1, height - 1),
                      static_cast<uint32_t>((x + width - 1) << 8 | (y + height - 1)));
            EXPECT_EQ(picture.pData == frame.pData + (48 - y - height) * kStride + x * 4, bOwnBuffer);
            if (bOwnBuffer) {
                uint32_t uRoom = 0;
                picture.pSample->GetBufferSize(&uRoom);
                EXPECT_LE(picture.uLength, uRoom);
            }
        }
    }
}

TEST_F(CaptureReportsTest, DropsSmallPartsAndFramesThatExceedTheirData) {
    TestFrame sound(64, 48, 256);
    for (const ShareRect update : {ShareRect{0, 0, 15, 48}, {0, 33, 64, 48}, {64, 0, 128, 48}, {40, 0, 10, 48}, {}}) {
        EXPECT_THAT(Deliver(sound, update), IsEmpty()) << update.left << ".." << update.right;
    }
    const std::function<void(TestFrame&)> faults[] = {
        [](TestFrame& f) { f.pData = nullptr; },
        [](TestFrame& f) { --f.iLength; },
        [](TestFrame& f) { f.iLength = -1; },
        [](TestFrame& f) { f.iStride = 260; },
        [](TestFrame& f) { f.iStride = -256; },
        [](TestFrame& f) { f.size.width = 0x40000010; },
        [](TestFrame& f) { f.size.height = 0x1000010; },
        [](TestFrame& f) { f.size.height = 0; },
        [](TestFrame& f) { f.eFormat = ShareFormat{7}; },
    };
    for (const auto& spoil : faults) {
        TestFrame frame(64, 48, 256);
        spoil(frame);
        EXPECT_THAT(Deliver(frame, {0, 0, 64, 48}), IsEmpty()) << &spoil - faults;
    }
}

TEST_F(CaptureReportsTest, AppendedDeliverersComeFirstAtTheirIntervalAndEndWithTheEngine) {
    const RefPtr<PictureSink> pAppended = MakeRef<PictureSink>();
    pAppended->onPicture = [&] { EXPECT_EQ(pSink->pictures.Count(), 0u); };
    ASSERT_OK(pEngine->AppendVideoDeliverer(pAppended.Get()));
    TestFrame frame(64, 48, 256);
    const CapturedPicture picture = Deliver(frame, {0, 0, 64, 48}).at(0);
    EXPECT_EQ(pAppended->pictures.Take().at(0).pSample, picture.pSample);

    pAppended->onPicture = nullptr;
    ASSERT_OK(pEngine->ConfigVideoDeliverInterval(pAppended.Get(), 500));
    size_t uToTheTrack = 0;
    for (int i = 0; i < 6; ++i) {
        uToTheTrack += Deliver(frame, {0, 0, 64, 48}).size();
        yqControl::AdvanceClock(200ms);
    }
    EXPECT_EQ(uToTheTrack, 6u);
    EXPECT_EQ(pAppended->pictures.Count(), 2u);
    EXPECT_TRUE(trace.Has("CKroAsScreenCaptureEngine::ConfigVideoDeliverInterval, pVideoDeliverer="));
    pEngine.Reset();
    EXPECT_EQ(pAppended->GetReference(), 1u);
}

TEST_F(CaptureReportsTest, FrameBuffersHaveTwoSpareRowsAndFollowUpdates) {
    ShareFrameBufferFactory& factory = *module->FrameBufferFactory();
    EXPECT_EQ(factory.Create(ShareFormat{7}, 16, 16, 0, 0), nullptr);
    EXPECT_EQ(factory.Create(ShareFormat_BGRA, 16, 0, 0, 0), nullptr);
    EXPECT_EQ(factory.Create(ShareFormat_BGRA, 16, 1, 0x60000000, 0), nullptr);

    ShareFrameBuffer* pOdd = factory.Create(ShareFormat_RGB, 101, 10, 0, 0);
    ASSERT_NE(pOdd, nullptr);
    EXPECT_EQ(pOdd->GetBufferSize(), 3650u);
    pOdd->Destroy();

    TestFrame frame(64, 48, 256, &factory);
    EXPECT_EQ(frame.pBuffer->UpdateFormat(64, 51, 512), kShareFailed);
    EXPECT_EQ(frame.pBuffer->UpdateFormat(32, 24, 160), kShareOk);
    EXPECT_EQ(frame.pBuffer->UpdateTimestamp(99), kShareOk);
    EXPECT_EQ(frame.pBuffer->GetStride(), 160u);
    EXPECT_TRUE(frame.pBuffer->CheckSample());
    const CapturedPicture picture = Deliver(frame, {0, 0, 64, 48}).at(0);
    EXPECT_THAT(picture.Size(), Pair(32, 24));
    EXPECT_EQ(picture.format.uTimestamp, 99u);
}

}  // namespace
}  // namespace kro::test
