// The media engine: the root of the object model, one per call, made by KroCreateMediaEngineEx.
//
// Call one engine from one thread at a time, and hold it for as long as any object that it made is in use.
// Stopping audio waits for its running callbacks, and starts and stops of one engine's audio take turns. So start or
// stop an audio track or a tone from inside an audio callback only while no other thread may be stopping one.
//
// A factory hands out its object with one reference for the caller. Unless it says otherwise it answers
// KRO_E_INVALIDPOINTER for a null out-pointer. "Shared" objects are made once and handed out again until Uninit.
//
// The call's audio engine starts with the first operation marked "Starts audio" (KRO_E_INVALIDPOINTER when it cannot)
// and runs until Uninit. A setting marked "Kept" reaches it whenever it starts, so it may be set beforehand. While the
// audio engine runs, settings answer its result; "Else" gives the answer while it does not. Getters answer
// KRO_E_INVALIDARG for a null pointer.
#pragma once

#include <string>

#include "kro/KroAudioEngineInfo.h"
#include "kro/KroTypes.h"
#include "kro/KroUnknown.h"

namespace kro {

class IKroAudioDeviceController;
class IKroAudioDeviceManager;
class IKroAudioEngineStatusNotifier;
class IKroAudioRecord;
class IKroAudioVolumeController;
class IKroGamestateTrack;
class IKroLocalAudioTrack;
class IKroLocalScreenShareTrack;
class IKroLocalVideoExternalTrack;
class IKroLocalVideoTrack;
class IKroMediaCodecEnumerator;
class IKroMediaDevice;
class IKroMediaDeviceEnumerator;
class IKroMediaDeviceNotifier;
class IKroMediaFileCapturer;
class IKroMediaFileRenderer;
class IKroMediaInfoGetter;
class IKroMediaSession;
class IKroMediaSyncBox;
class IKroRemoteAudioTrack;
class IKroRemoteVideoTrack;
class IKroRingTone;
class IKroScreenSourceEnumerator;
class IKroVideoPreviewTrack;
class IKroWindowEnumerator;
enum eKroScreenSourceType : uint32_t;
struct AudioEngineStateRecord;
struct KroAdaptiveBandwidthConfig;
struct KroAudioFeatureInfo;

KRO_DECLARE_IID(IKroMediaEngine, "F6AF2B6E-60F4-4EB1-A131-48668C931FFD");
KRO_DECLARE_IID(IKroMediaEngineInternal, "F6AF2B6E-60F4-4EB1-A131-48668C931FFD");
KRO_DECLARE_IID(IKroNetworkIndicator, "39E18D00-08CC-4582-9B3C-7C5A9E9CA4DC");

/// Which way of the network to rate.
enum KroNetworkDirection : int32_t {
    KroNetworkDirection_Uplink = 0,
    KroNetworkDirection_Downlink = 1,
    KroNetworkDirection_Both = 2,  ///< So does every other value.
};

/// Tells how the RTP library rates the network. May be used from any thread.
class KRO_INTERFACE IKroNetworkIndicator : public IKroUnknown {
public:
    /// The rating on a scale of 1 to 7, or 0 when there is none.
    virtual int32_t GetNetworkIndex(KroNetworkDirection eDirection) = 0;
};

/// The ids of SetOption and GetOption that the engine keeps. Other ids only go to a running audio engine.
enum KroEngineOption : int32_t {
    KroEngineOption_1001 = 1001,  ///< One byte, a switch of the audio engine; on by default.
    KroEngineOption_1002 = 1002,  ///< One byte, a switch of the audio engine; off by default.
    KroEngineOption_1003 = 1003,  ///< One byte, a switch of the audio engine; off by default.
};

/// The mode of SetAudioPerfMode in which the level of SetAudioStaticPerfLevel applies.
inline constexpr uint32_t KroAudioPerfMode_Static = 1;

/// Devices and whatever else a host needs outside a call. Query IKroMediaEngineInternal for sessions and tracks.
class KRO_INTERFACE IKroMediaEngine : public IKroUnknown {
public:
    /// The system's default microphone or speaker. Starts audio. KRO_E_NOTIMPL for other media than audio,
    /// KRO_E_INVALIDARG for a null out-pointer, KRO_E_INVALIDPOINTER when the audio engine cannot list devices.
    virtual KroResult GetSystemDefaultDevice(KroMediaType eMediaType, KroDeviceInOutType eDataFlow,
                                             IKroMediaDevice** ppDevice) = 0;
    /// A new list of microphones, speakers (both start audio) or cameras. KRO_E_NOTIMPL for anything else.
    /// For cameras a null out-pointer gives KRO_E_INVALIDARG, here and in the next factory.
    virtual KroResult CreateMediaDeviceEnumerator(KroMediaType eMediaType, KroDeviceInOutType eDirection,
                                                  IKroMediaDeviceEnumerator** ppEnumerator) = 0;
    /// Tells of microphones or speakers (shared; starts audio) or cameras (new each time) that come and go.
    virtual KroResult CreateMediaDevicesNotifier(KroMediaType eMediaType, KroDeviceInOutType eDirection,
                                                 IKroMediaDeviceNotifier** ppNotifier) = 0;
    /// The shared volume control of a KroDeviceInOutType; any other type gives KRO_E_FAIL. Starts audio.
    virtual KroResult CreateAudioVolumeController(IKroAudioVolumeController** ppController, uint32_t iType) = 0;
    /// A new list of what can be shared. KRO_E_NOTIMPL for a source type that cannot be listed.
    virtual KroResult CreateScreenSourceEnumerator(IKroScreenSourceEnumerator** ppEnumerator,
                                                   eKroScreenSourceType eSourceType, bool bFlag) = 0;
    /// The shared manager of the call's audio devices. Starts audio. KRO_E_FAIL for a null out-pointer.
    virtual KroResult CreateAudioDeviceManager(IKroAudioDeviceManager** ppManager) = 0;
    /// Obsolete: starts audio and ignores its argument.
    virtual KroResult SetFixedAudioProcessingArch(bool bFixed) = 0;
    /// Chooses 48000 Hz (the default) or 16000 Hz for the next start of audio. While audio runs the argument is
    /// ignored, and the answer is KRO_E_FAIL unless it runs at 48000 Hz.
    virtual KroResult SetEnableHDAudio(bool bEnable) = 0;
    /// Whether audio runs, or will start, at 48000 Hz.
    virtual bool IsHDAudioEnabled() = 0;
    /// Answers KRO_E_NOTIMPL.
    virtual KroResult Reserved14() = 0;
    /// A new window enumerator. It has no reference count: its Release destroys it.
    virtual KroResult CreateWindowEnumerator(IKroWindowEnumerator** ppEnumerator) = 0;
    /// A new controller that selects the call's audio devices. Starts audio.
    virtual KroResult CreateAudioDeviceController(IKroAudioDeviceController** ppController) = 0;
    /// The shared tone generator of a KroRingToneType; an unknown type gives the local one. Starts audio.
    virtual KroResult CreateRingTone(IKroRingTone** ppRingTone, uint32_t uType) = 0;
    /// The shared microphone recorder. Starts audio.
    virtual KroResult CreateAudioRecord(IKroAudioRecord** ppRecord) = 0;
    /// The shared notifier of the audio engine's errors and events. Starts audio.
    virtual KroResult CreateAudioEngineStatusNotifier(IKroAudioEngineStatusNotifier** ppNotifier) = 0;
    /// Sets the flag that the audio engine is initialised with; off by default. Kept; always succeeds.
    virtual KroResult SetAudioEngineStartFlag(bool bFlag) = 0;
    /// Reads that flag.
    virtual KroResult GetAudioEngineStartFlag(bool* pFlag) = 0;
    /// As GetSystemDefaultDevice, for the device that the system prefers for calls.
    virtual KroResult GetSystemDefaultCommunicationDevice(KroMediaType eMediaType, KroDeviceInOutType eDataFlow,
                                                          IKroMediaDevice** ppDevice) = 0;
};

/// Sessions, tracks, codecs and the call's audio settings. It has the same interface id as IKroMediaEngine.
class KRO_INTERFACE IKroMediaEngineInternal : public IKroMediaEngine {
public:
    /// A new RTP session. KRO_E_INVALIDARG for a null out-pointer.
    virtual KroResult CreateMediaSession(KroSessionType eSessionType, IKroMediaSession** ppSession) = 0;
    /// A new box that keeps remote audio and video in step.
    virtual KroResult CreateMediaSyncBox(IKroMediaSyncBox** ppSyncBox) = 0;
    /// A new track that sends a camera.
    virtual KroResult CreateLocalVideoTrack(IKroLocalVideoTrack** ppTrack) = 0;
    /// The shared track that sends the microphone. Starts audio.
    virtual KroResult CreateLocalAudioTrack(IKroLocalAudioTrack** ppTrack) = 0;
    /// A new track that sends the pictures which the host pushes in.
    virtual KroResult CreateLocalVideoExternalTrack(IKroLocalVideoExternalTrack** ppTrack, uint32_t uSourceType) = 0;
    /// A new track that sends the samples which the host pushes in. Starts audio. KRO_E_INVALIDARG for a null
    /// out-pointer.
    virtual KroResult CreateLocalAudioExternalTrack(IKroLocalAudioTrack** ppTrack, bool bEnableAcousticProcessing) = 0;
    /// A new track that receives video.
    virtual KroResult CreateRemoteVideoTrack(IKroRemoteVideoTrack** ppTrack) = 0;
    /// A track that receives audio. There are at most ten: from then on one that the host has released is handed out
    /// again, or the answer is KRO_E_FAIL. Starts audio.
    virtual KroResult CreateRemoteAudioTrack(IKroRemoteAudioTrack** ppTrack) = 0;
    /// A new track that shows a camera without sending it.
    virtual KroResult CreateVideoPreviewTrack(IKroVideoPreviewTrack** ppTrack) = 0;
    /// A new track that sends application data.
    virtual KroResult CreateLocalGamestateTrack(IKroGamestateTrack** ppTrack) = 0;
    /// A new track that receives application data.
    virtual KroResult CreateRemoteGamestateTrack(IKroGamestateTrack** ppTrack) = 0;
    /// A new list of the audio (starts audio), video or gamestate codecs. KRO_E_NOTIMPL for other media.
    virtual KroResult CreateMediaCodecEnumerator(KroMediaType eMediaType, IKroMediaCodecEnumerator** ppEnumerator) = 0;
    /// A new source that feeds a track from a file.
    virtual KroResult CreateMediaFileCapturer(IKroMediaFileCapturer** ppCapturer) = 0;
    /// A new renderer that writes a track's media to files.
    virtual KroResult CreateMediaFileRenderer(IKroMediaFileRenderer** ppRenderer) = 0;

    /// Reads information of the audio engine. KRO_E_INVALIDPOINTER before audio has started or for a null buffer,
    /// KRO_E_INVALIDARG for a wrong size, KRO_E_NOTAVAILABLE for a type that cannot be read.
    virtual KroResult GetAudioEngineInfo(void* pInfo, uint32_t uSize, KroAudioEngineInfoType eType) = 0;
    /// Writes information to the audio engine, with the same errors. Starts audio.
    virtual KroResult SetAudioEngineInfo(const void* pInfo, uint32_t uSize, KroAudioEngineInfoType eType) = 0;
    /// Sets the playback delay reserved for retransmissions; -1 by default. Kept; starts audio.
    virtual KroResult EnableReserveDelayForRTX(int32_t iValue) = 0;
    /// Switches one type of digital gain control for the microphone or the speaker. Type 0 is on for the microphone
    /// by default. Kept; always succeeds.
    virtual KroResult SetEnableDAGC(bool bEnable, bool bIsMic, int32_t iType) = 0;
    /// Switches the gain control of the noise removal. Else success, with no effect.
    virtual KroResult SetEnableBNRAGC(bool bEnable) = 0;
    /// Switches the measuring of the signal-to-noise ratio. Else success; the value reads back but is not kept.
    virtual KroResult SetEnableMeasureSNR(bool bEnable) = 0;
    /// Reads that switch.
    virtual KroResult GetEnableMeasureSNR(bool* pEnable) = 0;
    /// Switches noise removal for received audio. Kept; else success.
    virtual KroResult SetEnableRxCallBNR(bool bEnable) = 0;
    /// Reads that switch.
    virtual KroResult GetEnableRxCallBNR(bool* pEnable) = 0;
    /// Says whether playback may remove noise. Kept; else KRO_E_FAIL all the same.
    virtual KroResult SetPlaybackCapabilityBNR(bool bEnable) = 0;
    /// Reads that switch. Else it writes the kept value and answers KRO_E_FAIL.
    virtual KroResult GetPlaybackCapabilityBNR(bool* pEnable) = 0;
    /// Says whether playback may extend the bandwidth of speech. Kept; else KRO_E_FAIL all the same.
    virtual KroResult SetPlaybackCapabilityBWE(bool bEnable) = 0;
    /// Reads that switch. Else it writes the kept value and answers KRO_E_FAIL.
    virtual KroResult GetPlaybackCapabilityBWE(bool* pEnable) = 0;
    /// Switches the enhancement of received speech. Kept; else KRO_E_FAIL all the same.
    virtual KroResult SetEnableRxSpeechEnhancements(bool bEnable) = 0;
    /// Reads that switch. Else it writes the kept value and answers KRO_E_FAIL.
    virtual KroResult GetEnableRxSpeechEnhancements(bool* pEnable) = 0;
    /// Asks for capture without the system's own processing from the next start of audio on.
    virtual KroResult SetCaptureRawDataEnable(bool bEnable) = 0;
    /// Hands the audio engine a text of per-device settings. Starts audio.
    virtual KroResult SetAudioDeviceSettings(const std::string& settings) = 0;
    /// Bounds the bitrate of sent audio. Kept; else KRO_E_FAIL all the same. KRO_E_INVALIDARG for null.
    virtual KroResult SetAdaptiveAudioBandwidthConfig(const KroAdaptiveBandwidthConfig* pConfig) = 0;
    /// Switches stereo for shared computer audio. Kept; else success.
    virtual KroResult SetEnableStereoContentAudio(bool bEnable) = 0;
    /// Reads that switch.
    virtual KroResult GetEnableStereoContentAudio(bool* pEnable) = 0;
    /// Switches comfort noise in playback; on by default. Kept; else success.
    virtual KroResult SetPlaybackCNGFlag(bool bEnable) = 0;
    /// Reads that switch. Else it writes the kept value and answers KRO_E_FAIL.
    virtual KroResult GetPlaybackCNGFlag(bool* pEnable) = 0;
    /// Lets playback bypass noise reduction. Kept; else success.
    virtual KroResult SetBypassPlaybackNR(bool bEnable) = 0;
    /// Switches time stretching for stereo playback. Kept; else success.
    virtual KroResult EnableStereoTSM(bool bEnable) = 0;
    /// Reads that switch.
    virtual KroResult IsStereoTSMEnabled(bool* pEnable) = 0;
    /// Switches the audio watermark. Enabling needs an organisation id of 2 to 37 bytes and a watermark id of 2 to 9,
    /// which need no terminator; otherwise, and while audio does not run, the answer is KRO_E_FAIL.
    virtual KroResult EnableWatermark(bool bEnable, const char* pOrgId, uint32_t uOrgIdLen, const char* pWatermarkId,
                                      uint32_t uWatermarkIdLen) = 0;
    /// Reads that switch. Else it writes the last value that the audio engine took and answers KRO_E_FAIL.
    virtual KroResult IsWatermarkEnabled(bool* pEnable) = 0;
    /// Reads the switch of SetBypassPlaybackNR. Else it writes the kept value and answers KRO_E_FAIL.
    virtual KroResult GetBypassPlaybackNR(bool* pEnable) = 0;
    /// These four answer KRO_E_NOTIMPL.
    virtual KroResult Reserved65() = 0;
    virtual KroResult Reserved66() = 0;
    virtual KroResult Reserved67() = 0;
    virtual KroResult Reserved68() = 0;

    /// A new getter of audio (starts audio) or video capabilities. KRO_E_INVALIDARG for a null out-pointer,
    /// KRO_E_OUTOFMEMORY for any other media.
    virtual KroResult CreateMediaInfoGetter(KroMediaType eType, IKroMediaInfoGetter** ppGetter) = 0;
    /// A new network indicator.
    virtual KroResult CreateNetworkIndicator(IKroNetworkIndicator** ppIndicator) = 0;
    /// A new track that sends a screen, an application or a window.
    virtual KroResult CreateLocalScreenShareTrack(IKroLocalScreenShareTrack** ppTrack) = 0;
    /// A new track that receives a shared screen.
    virtual KroResult CreateRemoteScreenShareTrack(IKroRemoteVideoTrack** ppTrack) = 0;
    /// Succeeds, but makes nothing and leaves `*ppTrack` as it is.
    virtual KroResult CreateLocalReservedTrack(IKroUnknown** ppTrack) = 0;
    /// The shared track that sends what the computer plays. Starts audio.
    virtual KroResult CreateLocalAudioSharingTrack(IKroLocalAudioTrack** ppTrack) = 0;
    /// Writes a mask of the sound effects that the system applies to an audio device of this library (any other
    /// device: KRO_E_INVALIDARG). KRO_E_INVALIDPOINTER before audio has started.
    virtual KroResult GetSoundEffectState4Device(IKroMediaDevice* pDevice, uint32_t* pState) = 0;
    /// Selects the decoder's thread mode for the remote video tracks made from now on; 0 by default.
    virtual KroResult SetRemoteVideoType(uint32_t uType) = 0;
    /// Fills the record and answers true while audio runs.
    virtual bool QueryAudioEngineState(AudioEngineStateRecord* pRecord) = 0;
    /// Stops the call's audio and lets go of the shared objects. Call it before the last Release. It may be repeated,
    /// and audio may be started again afterwards. No other thread may control one of the engine's audio tracks
    /// meanwhile.
    virtual KroResult Uninit() = 0;
    /// Whether audio has started.
    virtual bool IsAudioEngineCreated() = 0;

    /// Switches the support for smart-sound audio drivers; on by default. Kept; else success.
    virtual KroResult EnableIntelSSTDriverSupport(bool bEnable) = 0;
    /// Reads that switch.
    virtual KroResult IsIntelSSTDriverSupport(bool* pEnable) = 0;
    /// Fixes how much processing the audio engine may do; -1 by default. Kept unless it is below -1.
    virtual void SetAudioStaticPerfLevel(int32_t iLevel) = 0;
    /// Reads that level.
    virtual int32_t GetAudioStaticPerfLevel() = 0;
    /// Moves one module of the audio engine a performance step up or down. Else KRO_E_FAIL.
    virtual KroResult UpdateAudioDPC(int32_t iAudioModule, bool bIsUpgrade) = 0;
    /// Chooses how the performance level is set; see KroAudioPerfMode_Static. Starts audio.
    virtual KroResult SetAudioPerfMode(uint32_t uMode) = 0;
    /// The audio engine's performance state. Else the VALUE of KRO_E_FAIL.
    virtual int32_t GetAudioPerfState() = 0;
    /// Sets the audio engine's parameter of kind 1 or 2; every other kind means kind 0. Else KRO_E_FAIL.
    virtual KroResult SetAudioEngineParam(int32_t iKind, uint32_t uValue) = 0;
    /// Reads such a parameter. Starts audio.
    virtual KroResult GetAudioEngineParam(uint32_t* pValue, int32_t iKind) = 0;
    /// Switches the audio engine's optional feature. Kept; starts audio.
    virtual KroResult EnableAudioEngineFeature(bool bEnable) = 0;
    /// Lets the audio engine describe that feature. Starts audio.
    virtual KroResult GetAudioEngineFeatureInfo(KroAudioFeatureInfo* pInfo) = 0;
    /// Says whether audio engines share one device enumerator; on by default. It holds for the WHOLE PROCESS, from each
    /// engine's next start of audio on.
    virtual KroResult EnableGlobalAudioDeviceEnum(bool bEnable) = 0;
    /// Reads that switch.
    virtual KroResult IsGlobalAudioDeviceEnumEnabled(bool* pEnable) = 0;
    /// Sets the flag of the audio engine's optional feature. Starts audio.
    virtual KroResult SetAudioEngineFeatureFlag(const bool& bFlag) = 0;
    /// Switches the audio engine's optional mode. Starts audio.
    virtual KroResult EnableAudioEngineMode(bool bEnable) = 0;
    /// Reads what EnableAudioEngineMode last set.
    virtual KroResult IsAudioEngineModeEnabled(bool* pEnable) = 0;
    /// Lets the system lower other sounds during the call. Kept; else success.
    virtual KroResult EnableAutoAudioDucking(const bool& bEnable) = 0;
    /// Resets the audio engine's processing state. Else KRO_S_FALSE.
    virtual KroResult ResetAudioEngineState() = 0;
    /// Sets an option of the audio engine; those of KroEngineOption are kept. KRO_E_INVALIDARG for no value, and for
    /// other ids or sizes while audio does not run.
    virtual KroResult SetOption(int32_t iOption, const void* pValue, uint32_t uSize) = 0;
    /// Reads an option, by the same rules.
    virtual KroResult GetOption(int32_t iOption, void* pValue, uint32_t uSize) = 0;
    /// Lets all audio engines of the process collect information on audio drivers. Always succeeds.
    virtual KroResult EnableGatherAudioDriverInfo(const bool& bEnable) = 0;
    /// Joins the group of endpoints whose microphones share a room. Else KRO_S_FALSE.
    virtual KroResult SetMultiMicProximityGroup(uint8_t uGroup, bool bLeader) = 0;
    /// Tells the audio engine when a proximity token of that group was decoded. Else KRO_S_FALSE.
    virtual KroResult ProcessMultiMicVbztToken(uint64_t uAbsDecodeTimeMs, uint8_t uSeqNumber) = 0;
    /// These two answer KRO_E_NOTIMPL.
    virtual KroResult Reserved103() = 0;
    virtual KroResult Reserved104() = 0;  // NOLINT(bugprone-virtual-near-miss): a slot of its own, not Reserved14
};

}  // namespace kro
