#include "VideoCallFixture.h"
#include "kro/KroVideoRender.h"

namespace kro::test {
namespace {

constexpr uint32_t kBlue = 0x0000FF;
constexpr const char* kEmptyRow = "................";

/// A window renderer of 16 x 16 pixels with a blue background, attached to the receiving end of a call.
class VideoRender : public VideoCallTest {
protected:
    VideoRender() {
        EXPECT_OK(KroCreateVideoRender(m_window.Handle(), m_pRender.Receive()));
        EXPECT_OK(m_pRender->SetBKColor(kBlue));
        EXPECT_OK(m_pTrack->AddExternalRenderer(m_pRender.Get(), nullptr));
    }

    RefPtr<IKroVideoRendererWinProfile> Profile() const { return Query<IKroVideoRendererWinProfile>(m_pRender); }

    /// 8 x 4 pixels: three black columns and five white ones.
    void SendStripes(uint32_t uTimestamp) {
        VideoPicture picture{KroI420, 8, 4, uTimestamp, std::vector<uint8_t>(48, 128)};
        for (size_t i = 0; i < 32; ++i) {
            picture.bytes[i] = i % 8 < 3 ? 0 : 255;
        }
        Send(picture);
    }

    /// '#' for black, 'o' for white and '.' for the background.
    std::string Row(uint32_t y) const {
        const daxControl::SurfaceSnapshot surface = m_window.Snapshot();
        const std::map<uint32_t, char> letters{{0, '#'}, {0xFFFFFF, 'o'}, {kBlue, '.'}};
        std::string row;
        for (uint32_t x = 0; x < surface.uWidth; ++x) {
            row += letters.at(surface.At(x, y));
        }
        return row;
    }

    const Window m_window{16, 16};
    RefPtr<IKroVideoRender> m_pRender;
};

TEST_F(VideoRender, ScalingModesShowInThePixels) {
    struct Case {
        KroRenderScalingMode eMode;
        std::vector<std::string> rows;  ///< 0, 5 and 8.
    };
    const Case cases[] = {
        {KroRenderScalingMode_Stretch, {"######oooooooooo", "######oooooooooo", "######oooooooooo"}},
        {KroRenderScalingMode_LetterBox, {kEmptyRow, "######oooooooooo", "######oooooooooo"}},
        {KroRenderScalingMode_CropFill, {"####oooooooooooo", "####oooooooooooo", "####oooooooooooo"}},
        {KroRenderScalingMode_Original, {kEmptyRow, kEmptyRow, "....###ooooo...."}},
        {KroRenderScalingMode_User, {kEmptyRow, kEmptyRow, "######oo........"}},
    };
    const KroRect source{0, 0, 4, 4};
    const KroRect target{0, 8, 8, 16};
    ASSERT_OK(m_pRender->SetRectForUserScalingMode(&source, &target));
    uint32_t uTimestamp = 1000;
    for (const Case& c : cases) {
        ASSERT_OK(m_pRender->SetRenderScalingMode(c.eMode));
        EXPECT_EQ(m_pRender->SetRenderScalingMode(KroRenderScalingMode{5}), KRO_E_INVALIDARG);
        KroRenderScalingMode eMode{};
        EXPECT_OK(m_pRender->GetRenderScalingMode(&eMode));
        EXPECT_EQ(eMode, c.eMode);
        SendStripes(uTimestamp += 40);
        EXPECT_EQ((std::vector{Row(0), Row(5), Row(8)}), c.rows) << "mode " << c.eMode;
    }
}

TEST_F(VideoRender, TheHostDecidesWhenToDraw) {
    const auto shown = [&] { return m_window.Snapshot().uLastTimestamp; };
    EXPECT_OK(m_pRender->LockDraw());
    SendStripes(1000);
    EXPECT_EQ(shown(), 0U);
    EXPECT_OK(m_pRender->UnlockDraw());
    SendStripes(1040);
    EXPECT_OK(Profile()->UpdateOnlyViaReDraw(true));
    SendStripes(1080);
    EXPECT_EQ(shown(), 1040U);
    EXPECT_OK(m_pRender->ReDraw());
    EXPECT_EQ(shown(), 1080U);
    EXPECT_OK(m_pRender->ClearStream());
    EXPECT_OK(m_pRender->ReDraw());
    EXPECT_EQ(Row(8), kEmptyRow);
}

TEST_F(VideoRender, MayBeReleasedWhileAttached) {
    m_pRender.Reset();
    ASSERT_OK(m_pTrack->Stop());
    ASSERT_OK(m_pTrack->Start());
    SendStripes(1000);
    EXPECT_EQ(Row(8), "######oooooooooo");
}

TEST_F(VideoRender, KeepsPicturesAndItsType) {
    int picture = 0;
    const KroRenderPictureDesc given{{1, 2, 3, 4}, 5, 6, 7};
    KroRenderPictureDesc desc{};
    EXPECT_OK(m_pRender->AddRenderPicture(&picture, &given));
    EXPECT_OK(m_pRender->GetRenderPictureDesc(&picture, &desc));
    EXPECT_OK(m_pRender->RemoveRenderPicture(&picture));
    EXPECT_EQ(m_pRender->GetRenderPictureDesc(&picture, &desc), KRO_E_FAIL);
    EXPECT_EQ(std::memcmp(&desc, &given, sizeof(desc)), 0);

    KroRendererType eType{};
    EXPECT_OK(Profile()->SetRendererType(KroRendererType_Software));
    EXPECT_EQ(Profile()->SetRendererType(KroRendererType{4}), KRO_E_INVALIDARG);
    EXPECT_OK(Profile()->GetRendererType(&eType));
    EXPECT_OK(Profile()->SetRendererType(KroRendererType_Layered));
    EXPECT_EQ(Profile()->GetRendererType(&eType), KRO_E_FAIL);
    EXPECT_EQ(eType, KroRendererType_Software);
}

TEST_F(VideoRender, RefusesNullAndHidesTheEnginesCodes) {
    const KroRect rect{};
    for (const KroResult result :
         {m_pRender->AddRenderPicture(this, nullptr), m_pRender->GetRenderPictureDesc(this, nullptr),
          m_pRender->GetRenderScalingMode(nullptr), m_pRender->SetRectForUserScalingMode(&rect, nullptr),
          Profile()->GetRendererType(nullptr), m_pRender->QueryInterface(KROIID_IKroVideoRender, nullptr)}) {
        EXPECT_EQ(result, KRO_E_INVALIDARG);
    }
    EXPECT_EQ(m_pRender->RenderMediaData(nullptr), KRO_E_NOTIMPL);

    CYqProbe probe;
    const TraceRecorder trace;
    for (const char* pCall : {"Renderer::SetAspectRatioMode", "Renderer::OnDisplayChange",
                              "Renderer::OnWindowPositionChange", "TolanDaxCreateVideoRenderer"}) {
        probe.Force(pCall, 1);  // Not even a failure code.
    }
    RefPtr<IKroVideoRender> pOther;
    for (const KroResult result :
         {m_pRender->SetRenderScalingMode(KroRenderScalingMode_Stretch), Profile()->OnDisplayChange(),
          Profile()->OnWindowPositionChange(), KroCreateVideoRender(m_window.Handle(), pOther.Receive())}) {
        EXPECT_EQ(result, KRO_E_FAIL);
    }
    EXPECT_FALSE(pOther);
    EXPECT_TRUE(trace.Has("CKroVideoRender::SetRenderScalingMode Fail, SetAspectRatioMode Fail and ret = 1"));
    EXPECT_TRUE(trace.Has(KroTraceLevel_Warning, "CKroVideoRender::OnWindowPositionChange Fail and ret = 1"));
}

}  // namespace
}  // namespace kro::test
