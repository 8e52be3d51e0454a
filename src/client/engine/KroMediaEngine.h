/*
 * Gives a host one object per call from which it gets tracks, devices, notifiers and enumerators,
 * and through which it changes audio settings. Settings gather in m_audioSettings and are read
 * when audio starts, which EnsureAudioEnvironment does on first need by opening m_audioPaths.
 * Audio objects then reach the audio engine through a weak pointer, so they do not keep it alive.
 * Reports from tracks come back through AudioTrackStatusChanged and go on to the paths. Uninit
 * releases the kept objects and closes the paths, after which a later call can start audio afresh.
 */
#pragma once

#include <array>
#include <memory>

#include "audio_receive/KroRemoteAudioTrackPool.h"
#include "core/KroExternalRef.h"
#include "core/KroTrace.h"
#include "engine/KroAudioPaths.h"
#include "engine/KroAudioSettings.h"
#include "kro/KroMediaEngine.h"
#include "platform/config/KroConfigHelper.h"
#include "platform/util/KroObject.h"

// Declared outside the namespace because the platform's audio types are global; inside kro this
// would name a different class.
class IZubAudioDeviceEnumerator;

/// The entry trace of an engine method; the optional operands come before the call id.
#define KRO_ENGINE_ENTRY(method, line, ...) \
    KRO_ENTRY("kro::CKroMediaEngine::" method, line, __VA_ARGS__ __VA_OPT__(<<) TraceCall() << ::kro::ThisTag{this})
/// Log readers know the factories by name alone.
#define KRO_FACTORY_ENTRY(method, ...) KRO_ENGINE_ENTRY(method, 0, __VA_ARGS__)

namespace kro {

// Names are enough here, since the engine holds these classes only through smart pointers. The
// destructor is defined in the source file, where the types are complete, as std::unique_ptr needs
// for deleting its object.
class CKroAudioDataPlaybackEngMgr;
class CKroAudioDeviceManager;
class CKroAudioDeviceNotifier;
class CKroAudioEngineStatusNotifier;
class CKroAudioRecordImp;
class CKroAudioSysDefaultDevice;
class CKroAudioVolumeController;
class CKroDtmfInband;
class CKroLocalAudioSharingTrack;
class CKroLocalAudioTrack;
// Used only by reference in the private switch methods, so the layout of the rows stays out of
// this header.
struct AudioSwitch;
struct PlaybackSwitch;

/// The host calls one engine from one thread at a time, so its fields have no lock. What tracks call from other
/// threads has its own: the status sink (CKroAudioPaths) and the external count (CKroExternalRef). Tracks hold no
/// reference on the engine, which keeps some of them.
class CKroMediaEngine final
    : public CKroObject<Offers<IKroMediaEngineInternal>, IKroMediaEngineInternal, IKroAudioTrackStatusSink>,
      public CKroExternalRef,
      public kroStore::KroConfigHelper {
public:
    CKroMediaEngine(bool bSharedEngine, uint32_t callId);
    // Shuts audio down through Uninit, so an engine may be dropped without an earlier call to it.
    ~CKroMediaEngine() override;

    KroResult GetAudioEngineInfo(void* pInfo, uint32_t uSize, KroAudioEngineInfoType eType) override;
    KroResult SetAudioEngineInfo(const void* pInfo, uint32_t uSize, KroAudioEngineInfoType eType) override;
    KroResult SetCaptureRawDataEnable(bool bEnable) override;
    KroResult SetRemoteVideoType(uint32_t uType) override;
    // Ends the audio environment and not the object: the settings stay, and the next call that
    // needs audio builds the environment again.
    KroResult Uninit() override;
    bool IsAudioEngineCreated() override;
    // Tracks may call this from threads other than the host's. It must therefore keep to m_callId,
    // which is const, and to m_audioPaths, and not touch the fields that have no lock.
    KroResult AudioTrackStatusChanged(KroAudioTrackStatus eStatus, uint32_t senderCallId, int32_t reserver) override;

    // Like SetCaptureRawDataEnable, these take effect when audio starts.
    KroResult SetPlaybackRawDataEnable(bool bEnable);
    KroResult SetTrainSolutionFlag(bool bEnable);
    KroResult SetIOSVPIOEnable(bool bEnable);
    KroResult SetIOSSessionControlDisable(bool bEnable);
    KroResult SetQHAECEnable(bool bEnable);

    // Factories.
    KroResult GetSystemDefaultDevice(KroMediaType eMediaType, KroDeviceInOutType eDataFlow,
                                     IKroMediaDevice** ppDevice) override;
    KroResult CreateMediaDeviceEnumerator(KroMediaType eMediaType, KroDeviceInOutType eDirection,
                                          IKroMediaDeviceEnumerator** ppEnumerator) override;
    KroResult CreateMediaDevicesNotifier(KroMediaType eMediaType, KroDeviceInOutType eDirection,
                                         IKroMediaDeviceNotifier** ppNotifier) override;
    KroResult CreateAudioVolumeController(IKroAudioVolumeController** ppController, uint32_t iType) override;
    KroResult CreateScreenSourceEnumerator(IKroScreenSourceEnumerator** ppEnumerator, eKroScreenSourceType eSourceType,
                                           bool bFlag) override;
    KroResult CreateAudioDeviceManager(IKroAudioDeviceManager** ppManager) override;
    KroResult CreateWindowEnumerator(IKroWindowEnumerator** ppEnumerator) override;
    KroResult CreateAudioDeviceController(IKroAudioDeviceController** ppController) override;
    KroResult CreateRingTone(IKroRingTone** ppRingTone, uint32_t uType) override;
    KroResult CreateAudioRecord(IKroAudioRecord** ppRecord) override;
    KroResult CreateAudioEngineStatusNotifier(IKroAudioEngineStatusNotifier** ppNotifier) override;
    KroResult GetSystemDefaultCommunicationDevice(KroMediaType eMediaType, KroDeviceInOutType eDataFlow,
                                                  IKroMediaDevice** ppDevice) override;
    KroResult CreateMediaSession(KroSessionType eSessionType, IKroMediaSession** ppSession) override;
    KroResult CreateMediaSyncBox(IKroMediaSyncBox** ppSyncBox) override;
    KroResult CreateLocalVideoTrack(IKroLocalVideoTrack** ppTrack) override;
    KroResult CreateLocalAudioTrack(IKroLocalAudioTrack** ppTrack) override;
    KroResult CreateLocalVideoExternalTrack(IKroLocalVideoExternalTrack** ppTrack, uint32_t uSourceType) override;
    KroResult CreateLocalAudioExternalTrack(IKroLocalAudioTrack** ppTrack, bool bEnableAcousticProcessing) override;
    KroResult CreateRemoteVideoTrack(IKroRemoteVideoTrack** ppTrack) override;
    KroResult CreateRemoteAudioTrack(IKroRemoteAudioTrack** ppTrack) override;
    KroResult CreateVideoPreviewTrack(IKroVideoPreviewTrack** ppTrack) override;
    KroResult CreateLocalGamestateTrack(IKroGamestateTrack** ppTrack) override;
    KroResult CreateRemoteGamestateTrack(IKroGamestateTrack** ppTrack) override;
    KroResult CreateMediaCodecEnumerator(KroMediaType eMediaType, IKroMediaCodecEnumerator** ppEnumerator) override;
    KroResult CreateMediaFileCapturer(IKroMediaFileCapturer** ppCapturer) override;
    KroResult CreateMediaFileRenderer(IKroMediaFileRenderer** ppRenderer) override;
    KroResult CreateMediaInfoGetter(KroMediaType eType, IKroMediaInfoGetter** ppGetter) override;
    KroResult CreateNetworkIndicator(IKroNetworkIndicator** ppIndicator) override;
    KroResult CreateLocalScreenShareTrack(IKroLocalScreenShareTrack** ppTrack) override;
    KroResult CreateRemoteScreenShareTrack(IKroRemoteVideoTrack** ppTrack) override;
    KroResult CreateLocalReservedTrack(IKroUnknown** ppTrack) override;
    KroResult CreateLocalAudioSharingTrack(IKroLocalAudioTrack** ppTrack) override;
    KroResult GetSoundEffectState4Device(IKroMediaDevice* pDevice, uint32_t* pState) override;

    // Audio settings.
    KroResult SetFixedAudioProcessingArch(bool bFixed) override;
    KroResult SetEnableHDAudio(bool bEnable) override;
    bool IsHDAudioEnabled() override;
    KroResult SetAudioEngineStartFlag(bool bFlag) override;
    KroResult GetAudioEngineStartFlag(bool* pFlag) override;
    KroResult EnableReserveDelayForRTX(int32_t iValue) override;
    KroResult SetEnableDAGC(bool bEnable, bool bIsMic, int32_t iType) override;
    KroResult SetEnableBNRAGC(bool bEnable) override;
    KroResult SetEnableMeasureSNR(bool bEnable) override;
    KroResult GetEnableMeasureSNR(bool* pEnable) override;
    KroResult SetEnableRxCallBNR(bool bEnable) override;
    KroResult GetEnableRxCallBNR(bool* pEnable) override;
    KroResult SetPlaybackCapabilityBNR(bool bEnable) override;
    KroResult GetPlaybackCapabilityBNR(bool* pEnable) override;
    KroResult SetPlaybackCapabilityBWE(bool bEnable) override;
    KroResult GetPlaybackCapabilityBWE(bool* pEnable) override;
    KroResult SetEnableRxSpeechEnhancements(bool bEnable) override;
    KroResult GetEnableRxSpeechEnhancements(bool* pEnable) override;
    KroResult SetAudioDeviceSettings(const std::string& settings) override;
    KroResult SetAdaptiveAudioBandwidthConfig(const KroAdaptiveBandwidthConfig* pConfig) override;
    KroResult SetEnableStereoContentAudio(bool bEnable) override;
    KroResult GetEnableStereoContentAudio(bool* pEnable) override;
    KroResult SetPlaybackCNGFlag(bool bEnable) override;
    KroResult GetPlaybackCNGFlag(bool* pEnable) override;
    KroResult SetBypassPlaybackNR(bool bEnable) override;
    KroResult EnableStereoTSM(bool bEnable) override;
    KroResult IsStereoTSMEnabled(bool* pEnable) override;
    // Each text comes with its own length, so the two pairs must be kept together when arguments
    // are passed on.
    KroResult EnableWatermark(bool bEnable, const char* pOrgId, uint32_t uOrgIdLen, const char* pWatermarkId,
                              uint32_t uWatermarkIdLen) override;
    KroResult IsWatermarkEnabled(bool* pEnable) override;
    KroResult GetBypassPlaybackNR(bool* pEnable) override;
    bool QueryAudioEngineState(AudioEngineStateRecord* pRecord) override;
    KroResult EnableIntelSSTDriverSupport(bool bEnable) override;
    KroResult IsIntelSSTDriverSupport(bool* pEnable) override;
    void SetAudioStaticPerfLevel(int32_t iLevel) override;
    int32_t GetAudioStaticPerfLevel() override;
    KroResult UpdateAudioDPC(int32_t iAudioModule, bool bIsUpgrade) override;
    KroResult SetAudioPerfMode(uint32_t uMode) override;
    int32_t GetAudioPerfState() override;
    KroResult SetAudioEngineParam(int32_t iKind, uint32_t uValue) override;
    // The value comes before the kind here, the other way round from SetAudioEngineParam.
    KroResult GetAudioEngineParam(uint32_t* pValue, int32_t iKind) override;
    KroResult EnableAudioEngineFeature(bool bEnable) override;
    KroResult GetAudioEngineFeatureInfo(KroAudioFeatureInfo* pInfo) override;
    KroResult EnableGlobalAudioDeviceEnum(bool bEnable) override;
    KroResult IsGlobalAudioDeviceEnumEnabled(bool* pEnable) override;
    // The reference has to stay although a bool is as cheap to copy: an override must match the
    // parameter types of the interface exactly.
    KroResult SetAudioEngineFeatureFlag(const bool& bFlag) override;
    KroResult EnableAudioEngineMode(bool bEnable) override;
    KroResult IsAudioEngineModeEnabled(bool* pEnable) override;
    KroResult EnableAutoAudioDucking(const bool& bEnable) override;
    KroResult ResetAudioEngineState() override;
    KroResult SetOption(int32_t iOption, const void* pValue, uint32_t uSize) override;
    KroResult GetOption(int32_t iOption, void* pValue, uint32_t uSize) override;
    KroResult EnableGatherAudioDriverInfo(const bool& bEnable) override;
    KroResult SetMultiMicProximityGroup(uint8_t uGroup, bool bLeader) override;
    KroResult ProcessMultiMicVbztToken(uint64_t uAbsDecodeTimeMs, uint8_t uSeqNumber) override;

    // The interface has these slots, so the engine answers them. They neither start audio nor look
    // at any state.
    KroResult Reserved14() override { return KRO_E_NOTIMPL; }
    KroResult Reserved65() override { return KRO_E_NOTIMPL; }
    KroResult Reserved66() override { return KRO_E_NOTIMPL; }
    KroResult Reserved67() override { return KRO_E_NOTIMPL; }
    KroResult Reserved68() override { return KRO_E_NOTIMPL; }
    KroResult Reserved103() override { return KRO_E_NOTIMPL; }
    KroResult Reserved104() override { return KRO_E_NOTIMPL; }

private:
    // KRO_ENGINE_ENTRY calls this and uses `this`, so the macro works only inside non-static
    // members of the engine.
    CallTag TraceCall() const { return {m_callId, true}; }
    KroResult StoreStartFlag(const char* pLogText, bool& bField, bool bValue);

    // On KRO_S_OK the paths are open. The audio engine behind them may still go away, so callers
    // lock AudioEngine() and test the result.
    KroResult EnsureAudioEnvironment();
    // Does not ask whether the paths are open already; go through EnsureAudioEnvironment, which
    // does.
    KroResult InitAudioEnvironment();
    // The pointer must not be null, as it is used without a test; InitAudioEnvironment passes one
    // it has just locked.
    void PrepareAudioDevices(const std::shared_ptr<IZubAudioEngine>& pAudioEngine);
    // Answers KRO_S_OK whatever the single steps meet, and leaves m_audioSettings as they are for
    // the next start.
    KroResult UninitAudioEnvironment();
    /// Starts audio, and only then refuses a null argument, such as the out-pointer of a factory.
    KroResult BeginAudioCall(const void* pArgument, KroResult ifNull = KRO_E_INVALIDPOINTER);
    /// What audio objects are given; empty while there is no audio environment.
    std::weak_ptr<IZubAudioEngine> AudioEngine() const { return m_audioPaths.AudioEngine(); }

    /// The factory of a sending audio track that the engine keeps and hears from.
    template <typename Track>
    KroResult HandOutLocalAudioTrack(RefPtr<Track>& pKept, IKroLocalAudioTrack** ppTrack);
    // Comes after ReleaseTonesAndRecorder in the teardown, which still needs m_pLocalAudioTrack.
    void ReleaseLocalAudioTracks();

    /// Starts audio for a factory of audio devices: KRO_E_FAIL when the audio engine cannot list any.
    KroResult BeginAudioDeviceCall(const void* pArgument);
    KroResult GetDefaultAudioDevice(bool bConsole, KroMediaType eMediaType, KroDeviceInOutType eDataFlow,
                                    IKroMediaDevice** ppDevice);
    KroResult HandOutAudioDeviceNotifier(KroDeviceInOutType eDirection, IKroMediaDeviceNotifier** ppNotifier);
    /// Null when there can be none.
    RefPtr<IKroAudioDeviceManager> SharedAudioDeviceManager();
    void ReleaseTonesAndRecorder();
    void ReleaseAudioDevices();

    /// The answer of call(IZubAudioEngine&), or `withoutEngine` when none runs.
    template <typename Call>
    KroResult WithAudioEngine(KroResult withoutEngine, Call call) const {
        // The lock holds the audio engine for the whole of `call`, so it cannot vanish halfway.
        // `call` should not keep the reference it is given, since nothing holds the engine for it
        // afterwards.
        const auto pAudioEngine = AudioEngine().lock();
        // The result is cast and not translated, so a code of the audio platform reaches the host
        // with its number unchanged.
        return pAudioEngine ? static_cast<KroResult>(call(*pAudioEngine)) : withoutEngine;
    }

    /// The same after starting audio.
    template <typename Call>
    KroResult WithStartedAudioEngine(KroResult engineGone, Call call) {
        // Two failures are kept apart: a start that fails returns its own code and `call` does not
        // run, while `engineGone` means that the environment is open but its audio engine no
        // longer exists.
        const KroResult result = EnsureAudioEnvironment();
        return result == KRO_S_OK ? WithAudioEngine(engineGone, call) : result;
    }

    KroResult SetSwitch(const AudioSwitch& row, bool bEnable);
    KroResult RefreshSwitch(const AudioSwitch& row, bool* pEnable);
    KroResult SetPlaybackSwitch(const PlaybackSwitch& row, bool bEnable);
    KroResult PeekPlaybackSwitch(const PlaybackSwitch& row, bool* pEnable);
    /// Null for an id or a size that the engine does not keep.
    bool* KeptOption(int32_t iOption, uint32_t uSize);

    // Must stay ahead of m_remoteAudioTracks, whose initialiser reads it: members are initialised
    // in the order of their declaration.
    const uint32_t m_callId;
    uint32_t m_eRemoteVideoType = 0;
    // Outlives the audio environment. Most fields flow from here into the audio engine, but
    // bEnableHDAudio also comes back: InitAudioEnvironment sets it to whether the engine runs at
    // kZubHDSampleRate, so a value of true turns false if the rate is another one.
    KroAudioSettings m_audioSettings;

    // The audio environment, which exists while m_audioPaths is open.
    CKroAudioPaths m_audioPaths;
    // Also the track from which the first ring tone is removed in the teardown, so it has to
    // outlast that tone's release.
    RefPtr<CKroLocalAudioTrack> m_pLocalAudioTrack;
    RefPtr<CKroLocalAudioSharingTrack> m_pLocalAudioSharingTrack;
    // The pool is given the engine while the engine is still being constructed, and the members
    // below do not exist yet. Its constructor may keep the references but must not call through
    // them.
    CKroRemoteAudioTrackPool m_remoteAudioTracks{m_callId, *this, *this};
    // Empty while there is no audio, and also when the audio engine has its enumerator disabled or
    // fails to supply one. Audio runs without it, so each use needs a test.
    RefPtr<IZubAudioDeviceEnumerator> m_pAudioDeviceEnumerator;
    // Made from m_pAudioDeviceEnumerator and therefore empty whenever that is; it is released
    // first of the two.
    RefPtr<CKroAudioSysDefaultDevice> m_pSysDefaultDevice;
    // Can be null even with audio running, because its allocation is allowed to fail.
    std::unique_ptr<CKroAudioDataPlaybackEngMgr> m_pPlaybackEngMgr;
    // Shut down together with the other device objects, but released only after m_audioPaths has
    // closed.
    RefPtr<CKroAudioDeviceManager> m_pAudioDeviceManager;
    // With two slots, only the capture and playback values may be used as an index; the other two
    // directions would run past the end.
    std::array<RefPtr<CKroAudioDeviceNotifier>, 2> m_pAudioDeviceNotifiers;      ///< By KroDeviceInOutType.
    // Has a slot for each of the four directions that ReleaseAudioDevices walks through. A fifth
    // direction would need a larger array and an entry in that loop.
    std::array<RefPtr<CKroAudioVolumeController>, 4> m_pAudioVolumeControllers;  ///< By KroDeviceInOutType.
    // The first object to be shut down in the teardown, while the paths and devices are all still
    // in place.
    RefPtr<CKroAudioEngineStatusNotifier> m_pAudioEngineStatusNotifier;
    RefPtr<CKroAudioRecordImp> m_pAudioRecord;
    // The two tones are tied to the engine in different ways and so are cut loose differently:
    // this one is removed from the local audio track's external processing, the second has its
    // audio data sink cleared. The host may still hold either one afterwards.
    RefPtr<CKroDtmfInband> m_pRingToneType1;
    RefPtr<CKroDtmfInband> m_pRingToneType2;
};

}  // namespace kro
