#pragma once

#include <array>
#include <memory>

#include "platform/util/RefPtr.h"

class IZubAudioEngine;

namespace kro {

class CKroRemoteAudioTrack;
class IKroAudioTrackStatusSink;
class IKroExternalRef;
class IKroRemoteAudioTrack;

/// The remote audio tracks of one audio environment. It makes ten, and from then on hands out again one that the host
/// has let go of. Like its media engine, it is called from one thread at a time and has no lock.
class CKroRemoteAudioTrackPool {
public:
    /// The sink and the counter are the media engine's, and outlive the pool.
    CKroRemoteAudioTrackPool(uint32_t uCallId, IKroAudioTrackStatusSink& statusSink, IKroExternalRef& externalRef);
    ~CKroRemoteAudioTrackPool();

    /// Gives the caller a reference on an initialised track. `ppTrack` is not null.
    KroResult HandOutTrack(const std::weak_ptr<IZubAudioEngine>& pAudioEngine, IKroRemoteAudioTrack** ppTrack);
    /// Lets go of all tracks; those that the host still holds no longer reach the media engine.
    void Clear();

private:
    const uint32_t m_uCallId;
    IKroAudioTrackStatusSink& m_statusSink;
    IKroExternalRef& m_externalRef;
    std::array<RefPtr<CKroRemoteAudioTrack>, 10> m_pRemoteAudioTracks;
    /// Counts every track made, also one whose Init failed.
    size_t m_nRemoteAudioTrackCount = 0;
};

}  // namespace kro
