#pragma once

#include <atomic>

#include "core/KroTrace.h"
#include "kro/KroMediaCodec.h"
#include "kro/KroMediaTrack.h"
#include "platform/config/KroConfigHelper.h"
#include "platform/rtp/RTPChannel.h"
#include "platform/util/RefPtr.h"
#include "platform/util/YqGuarded.h"
#include "platform/util/YqMutex.h"

namespace kro {

class IKroExternalRenderer;

/// The state and logic of every track, compiled once; CKroMediaTrack puts a track interface on top.
///
/// Any thread may call it. The recursive track lock guards the RTP channel, and is held while the channel is
/// configured, so changing the channel waits for that. A received packet holds a reference to the channel instead: its
/// call may wait for its turn behind what the RTP library's timer thread hands to the track's callbacks, which may call
/// the track. Everything else is atomic or guarded.
class CKroMediaTrackBase : public kroStore::KroConfigHelper {
public:
    uint32_t Label() const { return m_uLabel; }
    KROIdentity Identity() const { return {m_uCallId, m_eSessionType}; }
    /// The channel, or null, for a call outside the track lock.
    RefPtr<nasp::IRTPChannel> RTPChannel() const;

    CallTag TraceCall() const { return {m_uCallId}; }
    /// The track as its log lines name it, for the classes that serve it.
    ThisTag TraceThis() const { return {m_pTrack}; }

    /// Log "operation, Invalid argument, name = NULL" and "operation, Invalid pointer, name = NULL" as errors, and
    /// answer KRO_E_INVALIDARG and KRO_E_INVALIDPOINTER.
    KroResult NullArgument(const char* pOperation, const char* pName) const;
    KroResult NullPointer(const char* pOperation, const char* pName) const;

    /// Tells the peer that the stream which the track sends has stopped (nothing when it has sent nothing). Call it
    /// once the engines send no more on the channel.
    void EndSending() const;

    /// Binds a renderer of an RTP kind to the channel, or unbinds it. KRO_E_NOTIMPL for every other kind.
    KroResult AddExternalRenderer(IKroExternalRenderer* pRenderer);
    KroResult RemoveExternalRenderer(IKroExternalRenderer* pRenderer);
    /// Whether this track has bound the renderer to its present channel.
    bool IsRTPDataHook(const IKroExternalRenderer* pRenderer) const { return pRenderer == m_pRTPDataHook; }

protected:
    CKroMediaTrackBase(const void* pTrack, const char* pInterfaceName);
    ~CKroMediaTrackBase() override;

    /// Runs after KroTrackOption_KROIdentity, to hand Identity().Pack() to the track's engine objects.
    virtual KroResult UpdateIdentityToInstances() { return KRO_E_NOTIMPL; }

    /// Stores the channel and answers the one that it replaces.
    RefPtr<nasp::IRTPChannel> ExchangeRTPChannel(nasp::IRTPChannel* pChannel);
    /// For Uninit: forgets the channel without a log line, and answers it.
    RefPtr<nasp::IRTPChannel> TakeRTPChannel();

    /// The same two for a track that is the receive sink of its channel. A channel can outlive the track, so the sink
    /// is withdrawn from the one that goes. Such a track's destructor calls DropReceiveChannel, which answers whether
    /// there was a channel.
    void SetReceiveChannel(nasp::IRTPChannel* pChannel, nasp::IMediaDataRecvSink* pSink);
    bool DropReceiveChannel();

    /// Runs call(nasp::IRTPChannel&) under the track lock; KRO_E_INVALIDPOINTER without a channel.
    template <typename F>
    KroResult CallRTPChannel(F call) {
        const std::lock_guard lock(m_trackLock);
        // A sink may take the channel away from inside the call.
        const RefPtr<nasp::IRTPChannel> pChannel = m_pRTPChannel;
        return pChannel ? call(*pChannel) : KRO_E_INVALIDPOINTER;
    }
    /// The same for a received packet, outside the track lock, on the channel that the track has when it comes.
    template <typename F>
    KroResult CallReceivingChannel(F call) const {
        const RefPtr<nasp::IRTPChannel> pChannel = RTPChannel();
        return pChannel ? call(*pChannel) : KRO_E_INVALIDPOINTER;
    }

    KroResult SetMediaOption(KroTrackOption eOption, void* pValue, uint32_t uSize);
    KroResult BindConfig(uint32_t uCallId, KroSessionType eSessionType);

    std::atomic<KroTrackState> m_eState{KroTrackState_Init};
    std::atomic<uint32_t> m_uLabel{0};
    /// The two halves of the identity.
    std::atomic<uint32_t> m_uCallId{0};
    std::atomic<KroSessionType> m_eSessionType{KroSessionType_Unknown};
    /// The interpretation group of an audio track.
    std::atomic<uint32_t> m_uQSBId{0};
    CYqGuarded<RefPtr<IKroMediaCodec>> m_pCodec;

private:
    void SetDataTerminatedAtRTP(bool bTerminated);
    void SetIdentity(uint64_t uPacked);

    KroResult ChangeRTPDataHook(const char* pOperation, IKroExternalRenderer* pRenderer, bool bAdd);

    const void* const m_pTrack;
    const char* const m_pInterfaceName;
    std::atomic<bool> m_bDataTerminatedAtRTP{false};

    mutable CYqMutexThreadRecursive m_trackLock;
    RefPtr<nasp::IRTPChannel> m_pRTPChannel;
    /// Changed under the track lock, and only ever compared.
    std::atomic<const IKroExternalRenderer*> m_pRTPDataHook{nullptr};
};

/// The end of every chain of GetOption: the call id can be asked for, though nothing is written.
constexpr KroResult GetMediaOption(KroTrackOption eOption, const void* pValue, uint32_t uSize) {
    return eOption == KroTrackOption_Cid && pValue && uSize != 0 ? KRO_S_OK : KRO_E_INVALIDARG;
}

}  // namespace kro
