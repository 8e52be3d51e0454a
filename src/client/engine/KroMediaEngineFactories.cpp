// The factories of sessions, application data, media files, codecs and information.
#include "engine/KroAudioCodecEnumerator.h"
#include "engine/KroFactory.h"
#include "engine/KroMediaEngine.h"
#include "engine/KroMediaInfoGetters.h"
#include "engine/KroNetworkIndicator.h"
#include "gamestate/KroLocalGamestateTrack.h"
#include "gamestate/KroRemoteGamestateTrack.h"
#include "media_file/KroMediaFileCapturer.h"
#include "media_file/KroMediaFileRenderer.h"
#include "session/KroMediaSession.h"
#include "track/KroDescriptorCodec.h"

namespace kro {
namespace {

// Makes sessions, gamestate tracks, media file objects, codec lists, information getters and
// network indicators, and keeps none of them in a member. Most go through CreateObject, which
// takes an InitRule and the InitWith arguments; the lists, getters and the indicator go through
// HandOut. Only the audio variants of the codec list and the information getter need the audio
// environment. SessionTypeTag just feeds the log of CreateMediaSession: values 0 to 5 pick their
// entry, so the table must follow the order of KroSessionType, and 6 or more gives the unknown
// text.
const char* SessionTypeTag(KroSessionType eSessionType) {
    constexpr const char* kTags[] = {"[Audio]",      "[Video]",       "[ScreenShare]",
                                     "[AudioSlide]", "[Application]", "[Gamestate]"};
    return eSessionType < std::size(kTags) ? kTags[eSessionType] : "[Unknown][Audio][Video][ScreenShare]";
}

}  // namespace

KroResult CKroMediaEngine::CreateMediaSession(KroSessionType eSessionType, IKroMediaSession** ppSession) {
    // An unknown session type is logged as such but not refused here; it goes on to the session
    // together with m_callId.
    KRO_FACTORY_ENTRY("CreateMediaSession", ", " << SessionTypeTag(eSessionType));
    if (!ppSession) {
        return KRO_E_INVALIDARG;
    }
    return CreateObject<CKroMediaSession>(ppSession, InitRule::NonZeroFails, InitWith(), eSessionType, m_callId);
}

KroResult CKroMediaEngine::CreateLocalGamestateTrack(IKroGamestateTrack** ppTrack) {
    KRO_FACTORY_ENTRY("CreateLocalGamestateTrack");
    return CreateObject<CKroLocalGamestateTrack>(ppTrack, InitRule::FailurePassedOn, InitWith(m_callId));
}

KroResult CKroMediaEngine::CreateRemoteGamestateTrack(IKroGamestateTrack** ppTrack) {
    KRO_FACTORY_ENTRY("CreateRemoteGamestateTrack");
    return CreateObject<CKroRemoteGamestateTrack>(ppTrack, InitRule::FailurePassedOn, InitWith(m_callId));
}

KroResult CKroMediaEngine::CreateMediaFileCapturer(IKroMediaFileCapturer** ppCapturer) {
    KRO_FACTORY_ENTRY("CreateMediaFileCapturer");
    return CreateObject<CKroMediaFileCapturer>(ppCapturer, InitRule::NonZeroFails, InitWith());
}

KroResult CKroMediaEngine::CreateMediaFileRenderer(IKroMediaFileRenderer** ppRenderer) {
    KRO_FACTORY_ENTRY("CreateMediaFileRenderer");
    return CreateObject<CKroMediaFileRenderer>(ppRenderer, InitRule::NonZeroFails, InitWith());
}

KroResult CKroMediaEngine::CreateLocalReservedTrack(IKroUnknown** ppTrack) {
    KRO_FACTORY_ENTRY("CreateLocalReservedTrack");
    return ppTrack ? KRO_S_OK : KRO_E_INVALIDPOINTER;
}

KroResult CKroMediaEngine::CreateMediaCodecEnumerator(KroMediaType eMediaType,
                                                      IKroMediaCodecEnumerator** ppEnumerator) {
    KRO_FACTORY_ENTRY("CreateMediaCodecEnumerator", KRO_PAIR(eMediaType));
    // Tested ahead of the switch, so a null output gives KRO_E_INVALIDPOINTER for unsupported
    // media types too.
    if (!ppEnumerator) {
        return KRO_E_INVALIDPOINTER;
    }
    switch (eMediaType) {
        case KroMediaType_MainAudio:
            // Only this branch needs the audio environment, since its list is built on
            // AudioEngine(). The video and gamestate lists can be made without it.
            if (const KroResult result = EnsureAudioEnvironment(); result != KRO_S_OK) {
                return result;
            }
            return HandOut(NewAudioCodecEnumerator(AudioEngine()), ppEnumerator, KRO_E_FAIL);
        case KroMediaType_MainVideo:
            return HandOut(NewVideoCodecEnumerator(), ppEnumerator, KRO_E_FAIL);
        case KroMediaType_Gamestate:
            return HandOut(NewGamestateCodecEnumerator(), ppEnumerator, KRO_E_FAIL);
        default:
            return KRO_E_NOTIMPL;
    }
}

KroResult CKroMediaEngine::CreateMediaInfoGetter(KroMediaType eType, IKroMediaInfoGetter** ppGetter) {
    KRO_FACTORY_ENTRY("CreateMediaInfoGetter");
    // A null output is KRO_E_INVALIDARG here, but KRO_E_INVALIDPOINTER in
    // CreateMediaCodecEnumerator and CreateNetworkIndicator. Keep the codes apart, as a host can
    // see the difference.
    if (!ppGetter) {
        return KRO_E_INVALIDARG;
    }
    if (eType == KroMediaType_MainAudio) {
        // A failure to set up audio is returned as it is, so it can be told from the code for an
        // unknown type below.
        const KroResult result = EnsureAudioEnvironment();
        return result == KRO_S_OK ? HandOut(NewAudioMediaInfoGetter(AudioEngine()), ppGetter) : result;
    }
    // Hosts know an unknown type by the code for a getter that could not be made.
    return eType == KroMediaType_MainVideo ? HandOut(NewVideoMediaInfoGetter(), ppGetter) : KRO_E_OUTOFMEMORY;
}

KroResult CKroMediaEngine::CreateNetworkIndicator(IKroNetworkIndicator** ppIndicator) {
    KRO_FACTORY_ENTRY("CreateNetworkIndicator");
    // The null test comes first, so no indicator is made for a call that could not receive it.
    return ppIndicator ? HandOut(MakeRef<CKroNetworkIndicatorImp>(), ppIndicator, KRO_E_FAIL) : KRO_E_INVALIDPOINTER;
}

}  // namespace kro
