#pragma once

#include <atomic>
#include <map>
#include <optional>

#include "kro/KroExternalMedia.h"
#include "kro/KroVideoTrack.h"
#include "platform/video/DaxProcessing.h"
#include "platform/video/DaxRenderer.h"
#include "track/KroMediaTrackBase.h"

namespace kro {

/// The renders of a video track, with the options and events that concern them, compiled once. It decides which renders
/// exist and owns them; the concrete track's hooks decide where in its video path they go. No picture passes here.
///
/// The host's threads call it. The windows, the window-less render and the external renders each have a recursive lock,
/// held across the hooks. Only the window lock and then the window-less lock are ever held together. A render observer
/// takes the window-less lock from the engine's thread, so that lock is never held while waiting for a delivery.
/// For the same reason the external renders' lock is not held across a remove hook: that waits for a renderer, which
/// may be calling the track.
class CKroVideoTrackBase : public tolan::IDaxWindowLessVideoRenderSink {
public:
    /// Hand every render to the hooks again, or take every one out of the video path. The lists stay as they are.
    void appendAllRenders() { ChangeAllRenders(Change::Append); }
    void removeAllRenders() { ChangeAllRenders(Change::Remove); }
    /// Blanks the windows.
    void stopAllRenders();
    /// Drops every render without calling a hook.
    void releaseAllRenders();

    /// Calls visit(tolan::IDaxVideoRenderer&) for each window, under the window lock.
    template <typename F>
    void ForEachWindowRender(F visit) const {
        const std::lock_guard lock(m_RenderWindowsLock);
        for (const auto& window : m_mapRenderWindows) {
            visit(*window.second);
        }
    }

    /// Calls visit(tolan::IDaxVideoDeliverer&) for each of the host's renderers, under their lock.
    template <typename F>
    void ForEachExternalRender(F visit) const {
        const std::lock_guard lock(m_ExternalRendersLock);
        for (const auto& external : m_mapExternalRenders) {
            visit(*external.second.pDeliverer);
        }
    }

    /// Whether another thread is inside one of the host's renderers, which may be waiting for this one.
    bool IsRenderingElsewhere() const;

    /// Null when there is none. Deliver to it with no lock held: it calls the render observers.
    RefPtr<tolan::IDaxVideoRenderer> WindowlessRender() const;
    /// That of the host's renderer with the lowest address; no size when there is none.
    KroRenderWindowInfo FirstRenderWindowInfo() const;

protected:
    explicit CKroVideoTrackBase(CKroMediaTrackBase& track) : m_track(track) {}
    ~CKroVideoTrackBase();

    // The hooks. KRO_S_OK means that the render is now in, or out of, the video path; any other answer goes to the
    // host. They are never given null, and never take over the caller's reference.
    virtual KroResult appendVideoRender(tolan::IDaxVideoDeliverer* pRender) = 0;
    virtual KroResult removeVideoRender(tolan::IDaxVideoDeliverer* pRender) = 0;
    /// These two take the renderers of processed and of encoded video.
    virtual KroResult appendExternalRender(tolan::IDaxVideoDeliverer*, KroRenderKind) { return KRO_E_NOTIMPL; }
    virtual KroResult removeExternalRender(tolan::IDaxVideoDeliverer*, KroRenderKind) { return KRO_E_NOTIMPL; }
    virtual KroResult ConfigVideoRenderMinInterval(tolan::IDaxVideoDeliverer*, uint32_t /*uInterval*/) {
        return KRO_E_NOTIMPL;
    }
    /// A renderer's window has a new size. The first two values are 0.
    virtual KroResult OnRenderNotify(uint32_t, uint32_t, uint32_t /*uWidth*/, uint32_t /*uHeight*/,
                                     IKroExternalRenderer*) {
        return KRO_E_NOTIMPL;
    }
    virtual KroResult CreateVideoRenderer(void* pWindow, tolan::IDaxVideoRenderer** ppRender);

    // The bodies of IKroVideoRenderProtocol.
    KroResult AddWindow(void* pWindow);
    KroResult RemoveWindow(void* pWindow);
    KroResult SetWindowInterval(void* pWindow, uint32_t uInterval);
    KroResult AddExternal(IKroExternalRenderer* pRenderer);
    KroResult RemoveExternal(IKroExternalRenderer* pRenderer);
    KroResult SetExternalInterval(IKroExternalRenderer* pRenderer, uint32_t uInterval);
    KroResult SetExternalWindowInfo(IKroExternalRenderer* pRenderer, const KroRenderWindowInfo* pInfo);

    /// Nothing for an id of another level.
    std::optional<KroResult> SetVideoOption(KroTrackOption eOption, void* pValue, uint32_t uSize);
    std::optional<KroResult> GetVideoOption(KroTrackOption eOption, void* pValue, uint32_t uSize);
    KroResult SendVideoEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize);

    /// Ends the calls of RequestDC, and waits for one on another thread.
    void SilenceWindowlessRender() { SetRenderSink(WindowlessRender(), nullptr); }

    /// The processing stage, on the tracks that make one.
    CYqGuarded<RefPtr<tolan::IDaxVideoProcessing>> m_pVideoProcessor;

private:
    enum class Change { Append, Remove };

    struct ExternalRender {
        RefPtr<tolan::IDaxVideoDeliverer> pDeliverer;
        /// Kept, because a renderer with a deliverer of its own may be gone while that is still attached.
        KroRenderKind eKind = KroRenderKind_Default;
    };

    /// Gives the render to the hook that its kind chooses.
    KroResult ChangeRender(Change eChange, tolan::IDaxVideoDeliverer* pRender,
                           KroRenderKind eKind = KroRenderKind_Default);
    void ChangeAllRenders(Change eChange);
    KroResult ObtainDeliverer(IKroExternalRenderer& renderer, RefPtr<tolan::IDaxVideoDeliverer>& pDeliverer);
    std::optional<KroResult> RemoveListedExternal(IKroExternalRenderer* pRenderer);

    static bool SetRenderSink(const RefPtr<tolan::IDaxVideoRenderer>& pRender, IDaxWindowLessVideoRenderSink* pSink);
    KroResult SetWindowless(uint8_t uRequest);
    KroResult AttachWindowless();
    KroResult DetachWindowless();
    KroResult SetAdaptiveAspectRatio(void* pValue, uint32_t uSize);
    KroResult GetAdaptiveAspectRatio(void* pValue, uint32_t uSize);
    KroResult SetScalingMode(uint32_t eMode);

    KroResult RenderWithDC(const KroRenderWithDCParam& param);
    KroResult OnDisplayChanged(void*, uint32_t);
    KroResult OnPositionChanged(void* pWindow, uint32_t);
    KroResult SetRenderingType(const KroRenderingTypeParam& param);
    KroResult OnReDrawRequest(void* pWindow, uint32_t);
    template <typename F>
    KroResult CallWindow(const char* pEvent, void* pWindow, F call);
    template <typename F>
    KroResult CallWindowProfile(const char* pEvent, void* pWindow, F call);

    CKroMediaTrackBase& m_track;

    mutable CYqMutexThreadRecursive m_RenderWindowsLock;
    std::map<void*, RefPtr<tolan::IDaxVideoRenderer>> m_mapRenderWindows;

    mutable CYqMutexThreadRecursive m_WindowlessRenderLock;
    RefPtr<tolan::IDaxVideoRenderer> m_WindowlessRender;
    /// What the host asked for last, whether or not that succeeded.
    std::atomic<bool> m_bWindowlessRender{false};

    mutable CYqMutexThreadRecursive m_ExternalRendersLock;
    std::map<IKroExternalRenderer*, ExternalRender> m_mapExternalRenders;
    /// Changed under that lock, but read without it: a renderer may ask for statistics during any change of the list.
    CYqGuarded<std::map<IKroExternalRenderer*, KroRenderWindowInfo>> m_mapExternalRendersWindowParam;

    /// The engine numbers its aspect-ratio modes the same way.
    std::atomic<uint32_t> m_eTrackRenderMode{KroRenderScalingMode_LetterBox};
};

}  // namespace kro

/// A line of CKroVideoTrackBase, in the name of its track.
#define KRO_VIDEO_TRACK_LOG(level, message) \
    KRO_TRACE(KroTraceLevel_##level, "CKroVideoTrack::" << message << m_track.TraceThis())
