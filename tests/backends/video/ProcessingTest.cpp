/*
 * Tests the stage that turns pictures into I420 and the portrait filter that can be set on it. The
 * fixture is the sink of both, so their callbacks land in m_events, while the stage's output goes
 * to the consumer. Process() pushes one picture through and returns what came out, so a test can
 * tell a shared sample from a new one by comparing the two.
 */
#include "VideoFixture.h"

namespace kro::test {
namespace {

class Processing : public VideoBackend, public IDaxVideoProcessingNotifySink, public IDaxMLEngineSink {
protected:
    void SetUp() override {
        ASSERT_OK(TolanDaxCreateVideoProcessing(ProcessingKind_Screen, 0, m_pStage.Receive(), false));
        ASSERT_OK(TolanDaxCreatePortraitFilter(m_pFilter.Receive(), false));
        Query<IDaxVideoRenderOutput>(m_pStage)->AddRender(m_pConsumer.Get());
    }

    void TearDown() override { m_pFilter->SetMLEngineSink(nullptr); }

    // Relies on the picture reaching the consumer before DeliverImage returns; at(0) throws if
    // nothing came out.
    Sample Process(const Sample& pSample) {
        EXPECT_OK(m_pStage->DeliverImage(pSample.Get()));
        return m_pConsumer->pictures.Take().at(0);
    }

    KroResult OnProcessingOutputChanged(const KroProcessingOutputInfo* pInfo) override {
        m_events.Add(Line("output", pInfo->uOutputWidth, pInfo->uOutputHeight));
        return m_answer;
    }
    KroResult DisableDenoise(bool) override { return KRO_E_NOTIMPL; }
    KroResult OnNotifyProcessingValue(uint32_t) override { return KRO_E_NOTIMPL; }
    void OnVersionInfo(const char* pVersion) override { m_events.Add(pVersion); }

    KroResult m_answer = KRO_S_OK;
    RefPtr<IDaxVideoProcessing> m_pStage;
    RefPtr<IDaxVideoPortraitFilter> m_pFilter;
};

TEST_F(Processing, SharesI420AndTurnsAScreenUprightReportingEachSizeUntilItIsHeard) {
    m_pStage->SetNotifySink(this);
    const Sample pPicture = Picture(0);
    // KRO_S_FALSE leaves the size unheard, so the second picture reports 64 by 36 again. After
    // KRO_S_OK the third one is silent.
    m_answer = KRO_S_FALSE;
    EXPECT_EQ(Process(pPicture), pPicture);
    m_answer = KRO_S_OK;
    Process(pPicture);
    Process(pPicture);
    // A flipped format has its bottom row first in memory, so black then white becomes white over
    // black. The width of 1 grows to 2, giving four luma bytes and one each of U and V.
    const Sample pScreen = Process(Make(Format(KroBGRA32Flip, 1, 2, 42), {0, 0, 0, 0, 255, 255, 255, 0}));
    EXPECT_THAT(BytesOf(pScreen), ElementsAre(235, 235, 16, 16, 128, 128));
    EXPECT_EQ(FormatOf(pScreen).uTimestamp, 42U);
    EXPECT_THAT(m_events.Items(), ElementsAre("output 64 36", "output 64 36", "output 2 2"));
}

TEST_F(Processing, OncePrivacyIsAskedForThePlainPictureNeverPasses) {
    const Sample pPicture = Picture(200);
    const Bytes plain = BytesOf(pPicture);
    m_pStage->SetOption(DAX_PROCESSING_OPTION_PORTRAIT_FILTER, m_pFilter.Get(), sizeof(void*));
    EXPECT_EQ(Process(pPicture), pPicture);

    const uint32_t eMode = PortraitMode_Replace;
    m_pFilter->SetParam(DAX_PROCESSING_OPTION_VBG_MODE, &eMode, sizeof(eMode));
    PortraitImageDesc desc{};
    desc.format = Format(KroRGB24, 1, 2);
    desc.uStride = 4;
    // Two rows of one RGB pixel at a stride of 4 need 4 + 3 = 7 bytes, as the last row needs no
    // padding.
    Bytes image = {255, 255, 255, 0, 255, 255, 255};
    EXPECT_EQ(m_pFilter->SetBackgroundImage(&desc, image.data(), 6, 0), KRO_E_INVALIDARG);
    const Bytes blurred = BytesOf(Process(pPicture));
    EXPECT_LT(*std::ranges::max_element(blurred), 200) << "the white square is gone";
    EXPECT_EQ(BytesOf(pPicture), plain) << "others share the input";

    EXPECT_OK(m_pFilter->SetBackgroundImage(&desc, image.data(), 7, 0));
    // Frees the caller's pixels, so the white result below must come from a copy that the filter
    // holds and that outlasts Stop().
    image = Bytes();
    m_pFilter->Stop();
    Bytes white(64 * 36, 235);
    white.resize(plain.size(), 128);
    EXPECT_EQ(BytesOf(Process(pPicture)), white);

    m_pStage->SetOption(DAX_PROCESSING_OPTION_PORTRAIT_FILTER, nullptr, sizeof(void*));
    EXPECT_EQ(Process(pPicture), pPicture);
}

TEST_F(Processing, TheVersionComesAfterTheSinkIsSetAndIsCutToTheBuffer) {
    m_pFilter->SetMLEngineSink(this);
    yqControl::Settle();
    EXPECT_EQ(m_events.Count(), 0U);
    RunFor(500ms);
    ASSERT_EQ(m_events.Count(), 1U);
    // The filling of x shows that a terminator is written: 4 bytes hold 3 characters and a zero.
    std::vector<char> text(4, 'x');
    EXPECT_OK(m_pFilter->GetParam(DAX_PROCESSING_OPTION_VBG_MODEL_VERSION, text.data(), 4));
    EXPECT_EQ(text.data(), m_events.Items()[0].substr(0, 3));
}

}  // namespace
}  // namespace kro::test
