/*
 * Tests the window and windowless renderers by reading back the pixels of a small fake surface.
 * Pictures are made of letters, so Shown() can turn the whole 4 by 4 surface into one string and a
 * test can state scaling, clipping and mirroring as text. The first two tests draw directly into
 * the surface, while the last one lets a processing stage deliver from another thread and draws
 * from the sink's callback.
 */
#include "VideoFixture.h"

namespace kro::test {
namespace {

class Renderer : public VideoBackend {
protected:
    ~Renderer() override { daxControl::DestroySurface(m_pWindow); }

    /// Pixels are letters, kept in the blue channel; rows end in '/'.
    Sample Letters() { return Make(Format(KroRGB24, 2, 1), {0, 0, 'a', 0, 0, 'b'}); }

    std::string Shown() const {
        const daxControl::SurfaceSnapshot snapshot = daxControl::SnapshotSurface(m_pWindow);
        std::string text;
        for (size_t i = 0; i < snapshot.pixels.size(); ++i) {
            // The cast keeps the low byte of the pixel, which is blue. Zero becomes a space, so an
            // untouched surface reads as blanks.
            text += snapshot.pixels[i] == 0 ? ' ' : static_cast<char>(snapshot.pixels[i]);
            text += (i + 1) % snapshot.uWidth == 0 ? "/" : "";
        }
        return text;
    }

    void* const m_pWindow = daxControl::CreateSurface(4, 4);
    RefPtr<IDaxVideoRenderer> m_pRenderer;
};

TEST_F(Renderer, EachScalingModeShowsInThePixels) {
    ASSERT_OK(TolanDaxCreateVideoRenderer(m_pWindow, m_pRenderer.Receive()));
    m_pRenderer->SetBKColor('.');
    // Used by the last mode alone. The source reaches one column past the picture, so 'b' fills
    // the left half of the target and the rest stays background. The target starts at row -5, so
    // just its last row is on the surface.
    const KroRect source{1, 0, 3, 1};
    const KroRect target{0, -5, 4, 1};
    m_pRenderer->SetRectForUserScalingMode(&source, &target);
    const char* const expected[] = {"aabb/aabb/aabb/aabb/", "..../aabb/aabb/..../", "aaaa/aaaa/aaaa/aaaa/",
                                    "..../.ab./..../..../", "bb../..../..../..../"};
    for (uint32_t eMode = 0; eMode < std::size(expected); ++eMode) {
        ASSERT_OK(m_pRenderer->SetAspectRatioMode(eMode));
        m_pRenderer->DeliverImage(Letters().Get());
        EXPECT_EQ(Shown(), expected[eMode]) << eMode;
    }
    // The width of this rectangle does not fit in 32 signed bits. Source and target are equal, so
    // the scale is 1 and each letter must land at its own place. ReDraw works on the picture that
    // was delivered last.
    const KroRect everything{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    m_pRenderer->SetRectForUserScalingMode(&everything, &everything);
    m_pRenderer->ReDraw();
    EXPECT_EQ(Shown(), "ab../..../..../..../");
}

TEST_F(Renderer, KeepsThePictureWhileItMayNotDraw) {
    ASSERT_OK(TolanDaxCreateVideoRenderer(m_pWindow, m_pRenderer.Receive()));
    const uint32_t uOn = 1;
    dynamic_cast<IDaxVideoRendererEffect&>(*m_pRenderer).SetRenderEffect(RenderEffect_HorizontalMirror, &uOn);
    // Neither a delivery nor a redraw may paint under the lock, and after it a delivery may not
    // paint either until ReDraw is called.
    m_pRenderer->LockDraw();
    m_pRenderer->DeliverImage(Letters().Get());
    m_pRenderer->ReDraw();
    m_pRenderer->UnlockDraw();
    Query<IDaxVideoRendererWinProfile>(m_pRenderer)->UpdateOnlyViaReDraw(true);
    m_pRenderer->DeliverImage(Letters().Get());
    EXPECT_EQ(daxControl::SnapshotSurface(m_pWindow).uPicturesDrawn, 0U);
    m_pRenderer->ReDraw();
    // With no mode set, the 2 by 1 picture fits the width as 4 by 2 and sits in the middle, here
    // mirrored.
    EXPECT_EQ(Shown(), "    /bbaa/bbaa/    /");
    m_pRenderer->ClearStream();
    m_pRenderer->ReDraw();
    EXPECT_EQ(Shown(), "    /    /    /    /");
}

TEST_F(Renderer, AWindowLessOneCanBeRemovedWhileItsSinkWaitsAndDrawsFromInsideTheRequest) {
    struct Sink final : IDaxWindowLessVideoRenderSink {
        KroResult RequestDC() override { return onRequest(); }
        std::function<KroResult()> onRequest;
    } sink;
    ASSERT_OK(TolanDaxCreateWindowLessVideoRenderer(m_pRenderer.Receive()));
    const auto pWindowLess = Query<IDaxVideoRenderWindowLess>(m_pRenderer);
    const KroRect area{2, 3, 4, 4};
    std::promise<void> entered;
    std::promise<void> removed;
    sink.onRequest = [&] {
        // A second request would throw here, because a promise can be set just once.
        entered.set_value();
        removed.get_future().wait();
        return pWindowLess->RenderToDC(m_pWindow, &area, true);
    };
    pWindowLess->SetRenderSink(&sink);

    RefPtr<IDaxVideoProcessing> pStage;
    ASSERT_OK(TolanDaxCreateVideoProcessing(ProcessingKind_Camera, 0, pStage.Receive(), false));
    const ProcessingConfig config{{}, Format(KroRGB24, 16, 9), ResizeMethod_Camera, {}};
    pStage->Configure(&config);
    const auto pOutput = Query<IDaxVideoRenderOutput>(pStage);
    pOutput->AddRender(m_pRenderer.Get());
    // Needs a thread of its own, since DeliverImage does not return until the sink has answered.
    auto delivery = std::async(std::launch::async, [&] { pStage->DeliverImage(Letters().Get()); });
    entered.get_future().wait();
    // Must return while the request is still waiting. If it waited for the delivery to end, the
    // test would hang, because the sink is released by the line after it.
    pOutput->RemoveRender(m_pRenderer.Get());
    removed.set_value();
    delivery.wait();
    EXPECT_EQ(Shown(), "    /    /    /  ab/");
    EXPECT_EQ(pWindowLess->RenderToDC(&sink, &area, true), KRO_E_INVALIDARG);
}

}  // namespace
}  // namespace kro::test
