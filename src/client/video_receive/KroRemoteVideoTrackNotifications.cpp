// What the listen channel reports, on its way to the host's observers.
#include "video_receive/KroRemoteVideoTrack.h"

namespace kro {

// An observer manager is a precondition: without one, no observer is called, and the failure is
// logged under the caller's pOperation. The definition stands in this source file, so the
// notifications below can use it, but another source file that called it would not link without an
// explicit instantiation.
template <typename F>
KroResult CKroRemoteVideoTrack::Notify(const char* pOperation, F notify) {
    return m_pObserverManager ? NotifyObservers<IKroRemoteVideoTrackObserver>(notify)
                              : NullPointer(pOperation, "m_pObserverManager");
}

// Each observer gets the same pMsync, unchanged, so they share one answer: if several write to it,
// the last write is what the listen channel finds there.
KroResult CKroRemoteVideoTrack::OnKeyFrameLost(uint32_t dwTimestamp, uint32_t uiSSRC, bool bFir, bool* pMsync) {
    constexpr const char* kOperation = "CKroRemoteVideoTrack::OnKeyFrameLost";
    KRO_DETAIL_CID(kOperation << ", begin, uiSSRC = " << uiSSRC << ", dwTimestamp = " << dwTimestamp
                              << ", bFir = " << bFir);
    const KroResult result = Notify(
        kOperation, [&](auto& observer) { observer.OnKeyFrameLost(Label(), uiSSRC, dwTimestamp, bFir, pMsync); });
    // This must come after the notification, because bMsync shows what the observers left in
    // *pMsync. The pointer may be null here, and the && then logs false without reading through
    // it.
    KRO_INFO_CID(kOperation << ", end, result = " << result << ", uiSSRC = " << uiSSRC
                            << ", dwTimestamp = " << dwTimestamp << ", bFir = " << bFir
                            << ", bMsync = " << (pMsync && *pMsync) << ",[CheckPoint]" << Tag());
    return result;
}

KroResult CKroRemoteVideoTrack::OnRenderBlocked(uint32_t dwSrcID, bool bBlocked, uint32_t uiCSI) {
    constexpr const char* kOperation = "CKroRemoteVideoTrack::OnRenderBlocked";
    KRO_INFO_CID(kOperation << ", begin, dwSrcID = " << dwSrcID << ",bBlocked = " << bBlocked << ",uiCSI = " << uiCSI
                            << ",[CheckPoint]" << Tag());
    // dwSrcID goes no further than the log. Observers tell the tracks apart by Label(), and get
    // uiCSI as the channel gave it.
    const KroResult result =
        Notify(kOperation, [&](auto& observer) { observer.OnRenderBlocked(Label(), bBlocked, uiCSI); });
    KRO_INFO_CID(kOperation << ", end, result = " << result);
    return result;
}

KroResult CKroRemoteVideoTrack::OnRenderIndication(uint32_t dwSrcID) {
    constexpr const char* kOperation = "CKroRemoteVideoTrack::OnRenderIndication";
    KRO_INFO_CID(kOperation << ", begin, dwSrcID = " << dwSrcID << ",[CheckPoint]" << Tag());
    const KroResult result = Notify(kOperation, [&](auto& observer) { observer.OnRenderIndication(Label()); });
    KRO_INFO_CID(kOperation << ", end, result = " << result);
    return result;
}

// Only the decoded size and the rendered size are passed on. Any other parameter is answered with
// KRO_S_OK and leaves no log line, so it does not look like a failure to the channel.
KroResult CKroRemoteVideoTrack::OnListenParameterChanged(uint32_t, uint32_t eType, uint32_t uValue) {
    const bool bDecoded = eType == tolan::DAX_LISTEN_CHANNEL_DECODED_SIZE;
    if (!bDecoded && eType != tolan::DAX_LISTEN_CHANNEL_RENDERED_SIZE) {
        return KRO_S_OK;
    }
    using Observer = IKroRemoteVideoTrackObserver;
    // Both observer methods take a label, a width and a height, so one member pointer lets a
    // single path serve the two cases.
    const auto pEvent = bDecoded ? &Observer::OnDecodeSizeChanged : &Observer::OnRenderSizeChanged;
    const char* pName = bDecoded ? "OnDecodeSizeChanged" : "OnRenderSizeChanged";
    // The two sizes share one 32-bit value, width in the low half and height in the high half. For
    // example, 0x02D00500 gives a width of 0x0500 = 1280 and a height of 0x02D0 = 720. Neither can
    // exceed 65535.
    const uint32_t uWidth = uValue & 0xFFFF;
    const uint32_t uHeight = uValue >> 16;

    KRO_INFO_CID("CKroRemoteVideoTrack::OnListenParameterChanged, "
                 << pName << " begin, uWidth = " << uWidth << ", uHeight = " << uHeight << ",[CheckPoint]" << Tag());
    const KroResult result =
        NotifyObservers<Observer>([&](Observer& observer) { (observer.*pEvent)(Label(), uWidth, uHeight); });
    KRO_INFO_CID("CKroRemoteVideoTrack::OnListenParameterChanged, " << pName << " end, result = " << result);
    return result;
}

KroResult CKroRemoteVideoTrack::OnKeyFrameLostTimeout() {
    constexpr const char* kOperation = "CKroRemoteVideoTrack::OnKeyFrameLostTimeout";
    KRO_DETAIL_CID(kOperation << ", begin");
    const KroResult result = Notify(kOperation, [&](auto& observer) { observer.OnKeyFrameLostTimeout(Label()); });
    KRO_INFO_CID(kOperation << ", end, result = " << result);
    return result;
}

KroResult CKroRemoteVideoTrack::OnVideoOverlapShareFramePos(uint32_t uLeft, uint32_t uTop, uint32_t uWidth,
                                                            uint32_t uHeight, uint32_t uFrameWidth,
                                                            uint32_t uFrameHeight, uint32_t uFlags,
                                                            uint64_t uTimestamp) {
    constexpr const char* kOperation = "CKroRemoteVideoTrack::OnVideoOverlapShareFramePos";
    KRO_DETAIL_CID(kOperation << ", begin");
    // The rectangle, the frame size, the flags and the timestamp pass through unchanged. No label
    // goes with them, so an observer of several tracks cannot tell from the arguments which one is
    // meant.
    const KroResult result = Notify(kOperation, [&](auto& observer) {
        observer.OnVideoOverlapShareFramePos(uLeft, uTop, uWidth, uHeight, uFrameWidth, uFrameHeight, uFlags,
                                             uTimestamp);
    });
    KRO_DETAIL_CID(kOperation << ", end, result = " << result);
    return result;
}

KroResult CKroRemoteVideoTrack::OnDetectFlickering(bool bFlickering) {
    constexpr const char* kOperation = "CKroRemoteVideoTrack::OnDetectFlickering";
    KRO_INFO_CID(kOperation << ", begin");
    // The value of bFlickering reaches the observers but neither log line, and here too no label
    // is passed.
    const KroResult result = Notify(kOperation, [&](auto& observer) { observer.OnDetectFlickering(bFlickering); });
    KRO_INFO_CID(kOperation << ", end, result = " << result);
    return result;
}

}  // namespace kro
