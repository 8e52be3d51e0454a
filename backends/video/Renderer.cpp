/*
 * Keeps the latest picture with the drawing settings and paints it into a surface. The windowed
 * kind paints on delivery or on ReDraw, and looks its surface up by window each time. The
 * window-less kind instead asks its sink for a drawing context after each delivery and paints when
 * RenderToDC is called. Both share the state and the painting of the base class, under one lock
 * that is taken before the surface's. Setters only store values, which show with the next
 * painting.
 */
#include "backends/util/YqSinks.h"
#include "backends/video/DaxControl.h"
#include "backends/video/Objects.h"
#include "backends/video/Surface.h"

namespace tolan {
namespace {

/// What both kinds of renderer do. Any thread may call it; m_state has the one lock, which is held while drawing and
/// is taken before a surface's.
class CRenderer : public CVxObject<Offers<IDaxVideoDeliverer>, IDaxVideoRenderer, IDaxVideoRendererEffect> {
public:
    explicit CRenderer(void* pWindow) { m_state.Lock()->pWindow = pWindow; }

    KroResult DeliverImage(IDaxVideoSample* pSample) override {
        if (!pSample) {
            return KRO_E_INVALIDARG;
        }
        const auto state = m_state.Lock();
        // The reference is kept after the call, since ReDraw and RenderToDC paint this picture
        // again.
        state->pSample = pSample;
        state->lastFormat = FormatOf(*pSample);
        ++state->uFrames;
        // In this mode the picture is only stored and counted, and the window changes at the next
        // ReDraw.
        if (!state->bOnlyViaReDraw) {
            PaintWindow(*state);
        }
        return KRO_S_OK;
    }

    KroResult AddRenderPicture(void* pPicture, const KroRenderPictureDesc* pDesc) override {
        YQ_PROBE("Renderer::AddRenderPicture");
        // The picture pointer serves only as a key here, so adding the same one again replaces its
        // description. Both arguments are checked first, because the lookup creates an entry.
        return pPicture && pDesc ? Answer(&m_state.Lock()->pictures[pPicture], *pDesc) : KRO_E_INVALIDARG;
    }

    KroResult RemoveRenderPicture(void* pPicture) override {
        YQ_PROBE("Renderer::RemoveRenderPicture");
        return m_state.Lock()->pictures.erase(pPicture) != 0 ? KRO_S_OK : KRO_E_NOTFOUND;
    }

    KroResult GetRenderPictureDesc(void* pPicture, KroRenderPictureDesc* pDesc) override {
        YQ_PROBE("Renderer::GetRenderPictureDesc");
        const auto state = m_state.Lock();
        const auto it = state->pictures.find(pPicture);
        return it == state->pictures.end() ? KRO_E_NOTFOUND : Answer(pDesc, it->second);
    }

    KroResult SetBKColor(uint32_t uColor) override { return Set("Renderer::SetBKColor", &State::uBackground, uColor); }
    // Holds back painting into the window, while deliveries are still stored and counted.
    // Unlocking does not paint by itself, and RenderToDC does not look at the lock.
    KroResult LockDraw() override { return Set("Renderer::LockDraw", &State::bLocked, true); }
    KroResult UnlockDraw() override { return Set("Renderer::UnlockDraw", &State::bLocked, false); }

    KroResult ClearStream() override {
        YQ_PROBE("Renderer::ClearStream");
        const auto state = m_state.Lock();
        // The surface keeps its content until the next painting, which then has only the
        // background to draw.
        state->pSample.Reset();
        ++state->uClears;
        return KRO_S_OK;
    }

    KroResult ReDraw() override {
        YQ_PROBE("Renderer::ReDraw");
        const auto state = m_state.Lock();
        ++state->uReDraws;
        PaintWindow(*state);
        return KRO_S_OK;
    }

    KroResult SetAspectRatioMode(uint32_t eMode) override {
        // Relies on the user's mode having the highest value of all modes.
        return eMode > KroRenderScalingMode_User ? KRO_E_INVALIDARG
                                                 : Set("Renderer::SetAspectRatioMode", &State::eMode, eMode);
    }

    KroResult GetAspectRatioMode(uint32_t* pMode) override {
        YQ_PROBE("Renderer::GetAspectRatioMode");
        return Answer(pMode, m_state.Lock()->eMode);
    }

    KroResult SetRectForUserScalingMode(const KroRect* pSource, const KroRect* pTarget) override {
        YQ_PROBE("Renderer::SetRectForUserScalingMode");
        // The rectangles are stored in any mode but used only in the user's, so they may be set
        // before switching to it.
        return pSource && pTarget ? Answer(&m_state.Lock()->user, Placement{*pSource, *pTarget}) : KRO_E_INVALIDARG;
    }

    KroResult SetRenderEffect(uint32_t eEffect, const void* pValue) override {
        return eEffect == RenderEffect_HorizontalMirror ? SetFlag("Renderer::SetRenderEffect", &State::bMirror, pValue)
                                                        : KRO_E_INVALIDARG;
    }

    KroResult ClearRenderEffect() override { return Set("Renderer::ClearRenderEffect", &State::bMirror, false); }

    // Returns a copy of the base part alone, made under the lock. The sample, the placement and
    // the other fields added by State stay inside.
    daxControl::RendererState Inspect() const { return *m_state.Lock(); }

protected:
    // Fields in the base are visible through Inspect; those added here are private to the
    // renderers.
    struct State : daxControl::RendererState {
        RefPtr<IDaxVideoSample> pSample;
        uint32_t uBackground = 0;
        bool bLocked = false;
        bool bOnlyViaReDraw = false;
        std::optional<Placement> user;
        std::map<void*, KroRenderPictureDesc> pictures;
    };

    // Owner is deduced apart from State because a pointer to an inherited field has the base's
    // type. The value must have exactly the field's type, or T cannot be deduced.
    template <typename T, typename Owner>
    KroResult Set(const char* pCall, T Owner::*pField, T value) {
        YQ_PROBE(pCall, value);
        (*m_state.Lock()).*pField = value;
        return KRO_S_OK;
    }

    KroResult SetFlag(const char* pCall, bool daxControl::RendererState::*pField, const void* pValue) {
        if (!pValue) {
            return KRO_E_INVALIDARG;
        }
        uint32_t uValue = 0;
        // Reads four bytes, so pValue must point to at least that many, whatever their alignment.
        // Any value but 0 counts as true.
        std::memcpy(&uValue, pValue, sizeof(uValue));
        return Set(pCall, pField, uValue != 0);
    }

    /// Without an area, the whole surface.
    static void Paint(const State& state, Surface& surface, const KroRect* pArea, bool bEraseBackground) {
        const Picture& target = surface.pixels.View();
        const KroRect area = pArea ? *pArea : BoundsOf(target);
        // The colour's bytes go to the channels from the high end down: 0x112233 gives 0x11, 0x22
        // and 0x33 to channels 0, 1 and 2. The shift works for three channels at most.
        for (size_t i = 0; bEraseBackground && i < target.channels.size(); ++i) {
            FillChannel(target.channels[i], area, static_cast<uint8_t>(state.uBackground >> (16 - 8 * i)));
        }
        const std::optional<Picture> source = state.pSample ? PictureOf(*state.pSample) : std::nullopt;
        // Without a sample, or with one that yields no picture, the background is all that gets
        // drawn, and the surface's figures stay as they were.
        if (!source) {
            return;
        }
        const auto eMode = static_cast<KroRenderScalingMode>(state.eMode);
        // The user's rectangles replace the area altogether. In that case the area only bounds the
        // background.
        const bool bByUser = eMode == KroRenderScalingMode_User && state.user;
        DrawPicture(*source, target, bByUser ? *state.user : Place(eMode, source->Width(), source->Height(), area),
                    state.bMirror);
        ++surface.uPicturesDrawn;
        surface.uLastTimestamp = state.lastFormat.uTimestamp;
    }

    CYqGuarded<State> m_state;

private:
    static void PaintWindow(const State& state) {
        // A window without a surface is passed over silently, so DeliverImage and ReDraw still
        // succeed. The surface's lock lasts until Paint returns.
        if (const auto pSurface = state.bLocked ? nullptr : FindSurface(state.pWindow)) {
            Paint(state, *pSurface->Lock(), nullptr, true);
        }
    }

    // Sits in the base class, so one list holds both kinds of renderer.
    CListed<CRenderer> m_listed{this};
};

class CWindowRenderer final
    : public CKroObject<Offers<IDaxVideoRendererWinProfile>, CRenderer, IDaxVideoRendererWinProfile> {
public:
    using CKroObject::CKroObject;

    // Nothing has to be updated here or on a move, because each painting looks up the surface and
    // its bounds anew.
    KroResult OnDisplayChange() override { return YqJournal("Renderer::OnDisplayChange").value_or(KRO_S_OK); }

    KroResult OnWindowPositionChange() override {
        return YqJournal("Renderer::OnWindowPositionChange").value_or(KRO_S_OK);
    }

    KroResult SetRendererType(uint32_t eType) override {
        // Any type is accepted and given back by GetRendererType; painting does not depend on it.
        return Set("Renderer::SetRendererType", &State::eType, eType);
    }

    KroResult GetRendererType(uint32_t* pType) override {
        YQ_PROBE("Renderer::GetRendererType");
        return Answer(pType, m_state.Lock()->eType);
    }

    KroResult UpdateOnlyViaReDraw(bool bOn) override {
        return Set("Renderer::UpdateOnlyViaReDraw", &State::bOnlyViaReDraw, bOn);
    }

    KroResult SetRenderOption(uint32_t eOption, const void* pValue) override {
        return eOption == RenderOption_ImmersiveShare
                   ? SetFlag("Renderer::SetRenderOption", &State::bImmersiveShare, pValue)
                   : KRO_E_INVALIDARG;
    }
};

class CWindowLessRenderer final
    : public CKroObject<Offers<IDaxVideoRenderWindowLess>, CRenderer, IDaxVideoRenderWindowLess> {
public:
    using CKroObject::CKroObject;

    KroResult DeliverImage(IDaxVideoSample* pSample) override {
        const RefPtr<CWindowLessRenderer> pSelf(this);  // The sink may switch window-less rendering off.
        const KroResult result = CRenderer::DeliverImage(pSample);
        if (result == KRO_S_OK) {
            // The base call has returned and released m_state's lock by now, so the sink may call
            // RenderToDC from inside RequestDC without a deadlock.
            m_sink.Call([](IDaxWindowLessVideoRenderSink& sink) { sink.RequestDC(); });
        }
        return result;
    }

    KroResult RenderToDC(void* pContext, const KroRect* pRect, bool bEraseBackground) override {
        if (!pRect) {
            return KRO_E_INVALIDARG;
        }
        YQ_PROBE("Renderer::RenderToDC", pRect->iLeft, pRect->iTop, pRect->iRight, pRect->iBottom, bEraseBackground);
        // The context is looked up on each call and not kept, so the sink may pass a different one
        // every time.
        const auto pSurface = FindSurface(pContext);
        if (!pSurface) {
            return KRO_E_INVALIDARG;
        }
        const auto state = m_state.Lock();
        Paint(*state, *pSurface->Lock(), pRect, bEraseBackground);
        return KRO_S_OK;
    }

    KroResult SetRenderSink(IDaxWindowLessVideoRenderSink* pSink) override {
        m_sink.Set(pSink);
        return KRO_S_OK;
    }

private:
    CYqSinkSlot<IDaxWindowLessVideoRenderSink*> m_sink;
};

}  // namespace

KroResult TolanDaxCreateVideoRenderer(void* pWindow, IDaxVideoRenderer** ppRenderer) {
    YQ_PROBE("TolanDaxCreateVideoRenderer");
    return pWindow ? HandOut<CWindowRenderer>(ppRenderer, pWindow) : KRO_E_INVALIDARG;
}

KroResult TolanDaxCreateWindowLessVideoRenderer(IDaxVideoRenderer** ppRenderer) {
    YQ_PROBE("TolanDaxCreateWindowLessVideoRenderer");
    // Has no window of its own; its target arrives with each RenderToDC.
    return HandOut<CWindowLessRenderer>(ppRenderer, nullptr);
}

}  // namespace tolan

std::vector<daxControl::RendererState> daxControl::Renderers() {
    return tolan::CListed<tolan::CRenderer>::InspectAll();
}
