#pragma once

#include <string>

#include "kro/KroAudioEngineTypes.h"
#include "platform/audio/ZubTypes.h"

class IZubAeAudioCapturePlatform;
class IZubAeAudioDataExternalTransport;
class IZubAeAudioPlayPlatform;
class IZubAeMediaExternalProcessing;
class IZubAeTransport;
class IZubAudioDeviceEnumerator;
class IZubAudioEngineSink;
struct AudioDeviceDescriptor;
struct ZubAudioPacket;
struct ZubConcealmentMetrics;
struct ZubConcealmentState;
struct ZubJitterStatistics;
struct ZubPlayChannelInfo;
struct ZubReceiveState;
struct ZubRecvExtraInfo;
struct ZubSendStatistics;
namespace audio_jitter_buffer {
struct AudioConcealmentInfo;
}

/// Process-wide options; eOption is a ZubProcessOption. The value is copied.
KRO_PLATFORM_API ZubResult SetAudioEngineOption(int32_t eOption, const void* pValue, uint32_t uSize);
KRO_PLATFORM_API ZubResult GetAudioEngineOption(int32_t eOption, void* pValue, uint32_t uSize);

/// The audio engine of one call. Users keep a weak reference and lock it for the length of one operation.
/// Every method may be called on any thread, also from inside one of the engine's callbacks. Channel ids are never
/// negative and never reused; an unknown one answers ZUB_E_CHANNEL_NOT_FOUND.
class IZubAudioEngine {
public:
    virtual ~IZubAudioEngine() = default;

    // Start-up.
    /// A second call answers ZUB_OK.
    virtual ZubResult Init() = 0;
    virtual ZubResult Uninit() = 0;
    /// In Hz: the rate that the wrapper was first initialised with.
    virtual int32_t GetSampleRate() = 0;
    virtual ZubResult SetStartOption(bool bOption) = 0;
    virtual ZubResult SetStartFlag(bool bFlag) = 0;
    virtual ZubResult GetStartFlag(bool* pbFlag) = 0;
    virtual ZubResult SetStartValue1(uint32_t uValue) = 0;
    virtual ZubResult GetStartValue1(uint32_t* puValue) = 0;
    virtual ZubResult SetStartValue2(uint32_t uValue) = 0;
    virtual ZubResult GetStartValue2(uint32_t* puValue) = 0;
    virtual ZubResult SetIOSVPIOEnable(bool bEnable) = 0;
    virtual ZubResult EnableReserveDelayForRTX(int32_t iValue) = 0;
    /// May change the flag to what the engine can do.
    virtual ZubResult ApplyCaptureRawData(bool* pbEnable) = 0;
    virtual ZubResult InitTrackConfig(uint32_t uCallId, uint32_t eSessionType, uint32_t eDirection) = 0;
    virtual ZubResult ResetState() = 0;

    // Engine-wide modes and options.
    /// eOption is a ZubEngineOption. The getter writes at most uSize bytes.
    virtual ZubResult SetOption(int32_t eOption, const void* pValue, uint32_t uSize) = 0;
    virtual ZubResult GetOption(int32_t eOption, void* pValue, uint32_t uSize) = 0;
    /// eKind is a ZubParamKind.
    virtual ZubResult SetParam(int32_t eKind, uint32_t uValue) = 0;
    virtual ZubResult GetParam(uint32_t* puValue, int32_t eKind) = 0;
    virtual ZubResult EnableFeature(bool bEnable) = 0;
    virtual ZubResult SetFeatureFlag(bool bFlag) = 0;
    virtual ZubResult GetFeatureInfo(kro::KroAudioFeatureInfo* pInfo) = 0;
    virtual ZubResult EnableMode(bool bEnable) = 0;
    virtual ZubResult SetStaticPerfLevel(int32_t iLevel) = 0;
    /// Answers the level itself.
    virtual int32_t GetStaticPerfLevel() = 0;
    virtual ZubResult SetPerfMode(uint32_t uMode) = 0;
    /// Answers the state itself.
    virtual int32_t GetPerfState() = 0;
    virtual ZubResult UpdateAudioDPC(int32_t iModule, bool bUpgrade) = 0;
    virtual ZubResult EnableAutoAudioDucking(const bool* pbEnable) = 0;
    virtual ZubResult EnableIntelSSTDriverSupport(bool bEnable) = 0;
    virtual ZubResult IsIntelSSTDriverSupport(bool* pbEnabled) = 0;
    virtual ZubResult EnableWatermark(bool bEnable, const char* pOrgId, uint32_t uOrgIdLength, const char* pWatermarkId,
                                      uint32_t uWatermarkIdLength) = 0;
    virtual ZubResult IsWatermarkEnabled(bool* pbEnabled) = 0;
    virtual ZubResult SetMultiMicProximityGroup(uint8_t uGroup, bool bLeader) = 0;
    virtual ZubResult ProcessMultiMicVbztToken(uint64_t uDecodeTimeMs, uint8_t uSequence) = 0;
    /// uModules is a mask of ZubDumpModule bits.
    virtual ZubResult EnableDumpFile(uint32_t uModules, bool bEnable) = 0;

    // Information.
    /// Fills the record of a ZubInfoKind; uSize must be that record's.
    virtual ZubResult GetAudioStatus(void* pInfo, uint32_t uSize, int32_t eKind) = 0;
    virtual ZubResult GetStateBytes(kro::AudioEngineStateRecord* pState) = 0;
    /// bSinceLastQuery: count from the previous such query instead of from the engine's start.
    virtual ZubResult GetConcealmentInfo(audio_jitter_buffer::AudioConcealmentInfo* pInfo, bool bSinceLastQuery) = 0;
    virtual ZubResult SetInfoFlag6(uint8_t uFlag) = 0;
    virtual ZubResult GetInfoFlag6(uint8_t* puFlag) = 0;
    virtual ZubResult GetInfoFlag10(uint8_t* puFlag) = 0;
    virtual ZubResult TriggerInfo11() = 0;
    virtual ZubResult SetInfoValue12(uint32_t uValue) = 0;
    virtual ZubResult GetInfoValue12(uint32_t* puValue) = 0;
    virtual ZubResult SetInfoValue64(int32_t iId, uint8_t uValue) = 0;
    virtual ZubResult GetInfoTriple(uint32_t* puFirst, uint32_t* puSecond, uint32_t* puThird) = 0;
    /// eFlow is a ZubFlow; the value is a kro::KroAudioDAGCStatistics.
    virtual ZubResult GetDAGCStatistics(int32_t eFlow, void* pValue, uint32_t uSize) = 0;

    // Capture processing.
    /// eKind is a ZubAGCKind.
    virtual ZubResult SetAGCStatus(bool bEnable, int32_t eKind, int32_t iType) = 0;
    virtual ZubResult GetAGCStatus(bool* pbEnabled, int32_t eKind, int32_t iType) = 0;
    virtual ZubResult SetAgcOptimalParams(bool bEnable) = 0;
    virtual ZubResult GetAgcOptimalParams(bool* pbEnabled) = 0;
    virtual ZubResult SetEnableBNRAGC(bool bEnable) = 0;
    virtual ZubResult SetECStatus(bool bEnable, int32_t iMode) = 0;
    virtual ZubResult GetECStatus(bool* pbEnabled, int32_t* piMode) = 0;
    /// True when the channel manager holds the echo canceller's type, false when ZubProcessOption_ECType does.
    virtual bool UseChannelManagerECType() = 0;
    virtual ZubResult EnableVesnaAEC(bool bEnable) = 0;
    virtual ZubResult SetLessEchoMode(bool bEnable) = 0;
    virtual ZubResult GetLessEchoMode(bool* pbEnabled) = 0;
    virtual ZubResult SetDelayEstEx(bool bEnable) = 0;
    virtual ZubResult GetDelayEstEx(bool* pbEnabled) = 0;
    virtual ZubResult SetJointNLP(bool bEnable) = 0;
    virtual ZubResult SetNSStatus(bool bEnable, int32_t iMode) = 0;
    virtual ZubResult GetNSStatus(bool* pbEnabled, int32_t* piMode) = 0;
    virtual ZubResult SetBNRStatus(bool bEnable) = 0;
    virtual ZubResult GetBNRStatus(bool* pbEnabled) = 0;
    virtual ZubResult SetBNRProfileMode(uint32_t uMode) = 0;
    virtual ZubResult GetBNRProfileMode(uint32_t* puMode) = 0;
    virtual ZubResult SetBNRTalkerMode(uint32_t uMode) = 0;
    virtual ZubResult GetBNRTalkerMode(uint32_t* puMode) = 0;
    virtual ZubResult SetMuteDetection(bool bEnable) = 0;
    virtual ZubResult GetMuteDetection(bool* pbEnabled) = 0;
    virtual ZubResult SetDesktopST2_0(bool bEnable) = 0;
    virtual ZubResult GetDesktopST2_0(bool* pbEnabled) = 0;
    virtual ZubResult SetMultiChannelPreprocess(bool bEnable) = 0;
    virtual ZubResult GetMultiChannelPreprocess(bool* pbEnabled) = 0;
    virtual ZubResult SetAcousticProcessingForExternalCapture(bool bEnable) = 0;
    virtual ZubResult GetAcousticProcessingForExternalCapture(bool* pbEnabled) = 0;
    virtual ZubResult SetEnableMeasureSNR(bool bEnable) = 0;
    virtual ZubResult GetEnableMeasureSNR(bool* pbEnabled) = 0;
    virtual ZubResult SetMusicMode(bool bEnable) = 0;
    virtual ZubResult GetMusicMode(bool* pbEnabled) = 0;
    virtual ZubResult GetKeepVADInMusicMode(bool* pbKeep) = 0;
    virtual ZubResult SetOnHoldStatus(bool bOnHold) = 0;
    virtual ZubResult SetQHdevEnable(bool bEnable) = 0;
    virtual ZubResult SetCaptureRawData(bool bEnable) = 0;
    /// These three act on captured and on pushed audio.
    virtual ZubResult SetExternalDigitalMute(bool bMute) = 0;
    virtual ZubResult SetExternalDigitalVolume(uint32_t uVolume, int32_t iType) = 0;
    virtual ZubResult GetExternalDigitalVolume(uint32_t* puVolume, int32_t iType) = 0;

    // Playback processing.
    virtual ZubResult SetSpeakerDAGCStatus(bool bEnable, int32_t iType) = 0;
    virtual ZubResult GetSpeakerDAGCStatus(bool* pbEnabled, int32_t iType) = 0;
    virtual ZubResult SetEnableRxCallBNR(bool bEnable) = 0;
    virtual ZubResult GetEnableRxCallBNR(bool* pbEnabled) = 0;
    virtual ZubResult SetPlaybackCapabilityBNR(bool bEnable) = 0;
    virtual ZubResult GetPlaybackCapabilityBNR(bool* pbEnabled) = 0;
    virtual ZubResult SetPlaybackCapabilityBWE(bool bEnable) = 0;
    virtual ZubResult GetPlaybackCapabilityBWE(bool* pbEnabled) = 0;
    virtual ZubResult SetEnableRxSpeechEnhancements(bool bEnable) = 0;
    virtual ZubResult GetEnableRxSpeechEnhancements(bool* pbEnabled) = 0;
    virtual ZubResult SetPlaybackCNGFlag(bool bEnable) = 0;
    virtual ZubResult GetPlaybackCNGFlag(bool* pbEnabled) = 0;
    virtual ZubResult SetBypassPlaybackNR(bool bBypass) = 0;
    virtual ZubResult GetBypassPlaybackNR(bool* pbBypassed) = 0;
    virtual ZubResult EnableStereoTSM(bool bEnable) = 0;
    virtual ZubResult IsStereoTSMEnabled(bool* pbEnabled) = 0;
    virtual ZubResult SetEnableStereoContentAudio(bool bEnable) = 0;
    virtual ZubResult GetEnableStereoContentAudio(bool* pbEnabled) = 0;
    virtual ZubResult SetContentAudioSubscribeStereo(bool bStereo) = 0;
    virtual ZubResult SetHRTFStatus(bool bEnable) = 0;
    virtual ZubResult GetHRTFStatus(bool* pbEnabled) = 0;
    virtual ZubResult SetPlaybackStreamMode(uint32_t uMode) = 0;
    virtual ZubResult GetPlaybackStreamMode(uint32_t* puMode) = 0;
    virtual ZubResult SetPlaybackAngle(uint32_t uAngle) = 0;
    virtual ZubResult SetPlaybackCodecInst(int32_t iIndex, const kro::AudioCodecEntry& codec) = 0;

    // Codecs and bandwidth.
    /// Answers the count itself.
    virtual int32_t GetNumOfCodecs() = 0;
    /// ZUB_E_NO_CODEC outside the list.
    virtual ZubResult GetCodecByIndex(int32_t iIndex, kro::AudioCodecEntry* pCodec) = 0;
    virtual ZubResult SetAdaptiveBandwidthConfig(const kro::KroAdaptiveBandwidthConfig* pConfig) = 0;
    virtual ZubResult GetAdaptiveBandwidthConfig(kro::KroAdaptiveBandwidthConfig* pConfig) = 0;
    virtual ZubResult SetAllocatedBandwidth(uint32_t uBitsPerSecond) = 0;

    // Record and sharing channels.
    /// Answers the id, or kZubNoChannel. The channel lives as long as the engine.
    virtual int32_t CreateRecordChannel(int32_t iFlags) = 0;
    virtual ZubResult RegisterSendTransport(int32_t iChannel, IZubAeTransport* pTransport) = 0;
    virtual ZubResult UnregisterSendTransport(int32_t iChannel, IZubAeTransport* pTransport) = 0;
    /// Holds from the next packet.
    virtual ZubResult SetSendCodec(int32_t iChannel, const kro::AudioCodecEntry& codec, bool bDelaySwitch) = 0;
    /// The payload type is -1 until a codec is set.
    virtual ZubResult GetSendCodec(int32_t iChannel, kro::AudioCodecEntry* pCodec) = 0;
    virtual ZubResult AfterSendCodecChanged(int32_t iChannel, int32_t iFlags) = 0;
    virtual ZubResult GetSendStatistics(int32_t iChannel, ZubSendStatistics* pStatistics) = 0;
    virtual ZubResult SetTrackIdentity(int32_t iChannel, uint64_t uIdentity) = 0;
    virtual ZubResult SetChannelSetting(int32_t iChannel, uint8_t uValue, int32_t iFlags) = 0;
    virtual ZubResult SetEncodeSampleRate(int32_t iChannel, uint32_t uSampleRate) = 0;
    virtual ZubResult SetVADStatus(int32_t iChannel, bool bEnable, int32_t iMode) = 0;
    virtual ZubResult GetVADStatus(int32_t iChannel, bool* pbEnabled, int32_t* piMode) = 0;
    virtual ZubResult SetFECStatus(int32_t iChannel, bool bEnable) = 0;
    virtual ZubResult GetFECStatus(int32_t iChannel, bool* pbEnabled) = 0;
    virtual ZubResult SetDropSeconds(int32_t iChannel, int32_t iIntervalMs, bool bEnable) = 0;
    virtual ZubResult GetDropSeconds(int32_t iChannel, int32_t* piIntervalMs, bool* pbEnabled) = 0;
    virtual ZubResult SetChannelMusicMode(int32_t iChannel, bool bMusic) = 0;
    virtual ZubResult SetOpusVBR(int32_t iChannel, bool bEnable) = 0;
    virtual ZubResult SetFullbandVoip(int32_t iChannel, bool bEnable) = 0;

    // Levels of the audio that is sent.
    /// In dB below full scale; kZubSilenceDb for silence.
    virtual ZubResult GetVoiceLevel(float* pfLevelDb) = 0;
    /// The same level as a root mean square, 0 to 32768.
    virtual ZubResult GetCaptureVoiceLevel(uint32_t* puLevel) = 0;
    virtual ZubResult GetSendMetricA(float* pfValue) = 0;
    virtual ZubResult GetSendMetricB(float* pfValue) = 0;

    // Pushed audio.
    /// Binds the platform to the record channel made last and hands it its sink during the call. An engine has one
    /// platform: the sink of an earlier one takes no more audio. Null takes the platform away.
    virtual ZubResult SetExternalCapturePlatform(IZubAeAudioCapturePlatform* pPlatform) = 0;
    /// Whether this is the platform that the engine has now.
    virtual bool IsExternalCapturePlatform(const IZubAeAudioCapturePlatform* pPlatform) = 0;
    /// Reads the platform's format and calls its StartCapture. A microphone that is being sent is not disturbed.
    virtual ZubResult StartCapture() = 0;
    /// Calls the platform's StopCapture and drops what does not fill a packet.
    virtual ZubResult StopCapture() = 0;

    // Playback channels.
    /// Answers the id, or kZubNoChannel.
    virtual int32_t CreatePlayChannel() = 0;
    virtual ZubResult DeletePlayChannel(int32_t iChannel) = 0;
    /// Copies the payload. ZUB_E_BUFFER_OVERFLOW when older audio had to go.
    virtual ZubResult InsertPlayChannelPacket(int32_t iChannel, const ZubAudioPacket* pPacket, uint8_t uFlag,
                                              const ZubRecvExtraInfo* pExtra) = 0;
    virtual ZubResult TickPlayChannel(int32_t iChannel) = 0;
    virtual ZubResult SetPlayChannelIdentity(int32_t iChannel, uint64_t uIdentity) = 0;
    virtual ZubResult SetPlayChannelBufferTime(int32_t iChannel, uint32_t uMinMs, uint32_t uMaxMs) = 0;
    /// nType is ZubVolumeType_System.
    virtual ZubResult SetPlayChannelVolume(uint32_t uVolume, uint32_t nType, int32_t iChannel) = 0;
    virtual ZubResult GetPlayChannelVolume(uint32_t* puVolume, uint32_t nType, int32_t iChannel) = 0;
    /// The RTP timestamp now being played; before any playout, the first one inserted.
    virtual ZubResult GetPlayChannelPlayoutTimestamp(int32_t iChannel, uint32_t* puTimestamp) = 0;
    /// Tells the round-trip time, and answers the lowest sequence number that can still be played and its SSRC.
    virtual ZubResult UpdatePlayChannelRTPInfo(int32_t iChannel, uint32_t uRoundTripMs, int32_t* piMinSequence,
                                               uint32_t* puSSRC) = 0;
    virtual ZubResult GetPlayChannelInfo(int32_t iChannel, ZubPlayChannelInfo* pInfo) = 0;
    virtual ZubResult GetPlayChannelJitter(int32_t iChannel, ZubJitterStatistics* pStatistics) = 0;
    /// All zero for an unknown channel, like the next.
    virtual ZubReceiveState GetPlayChannelReceiveState(int32_t iChannel) = 0;
    virtual ZubConcealmentState GetPlayChannelConcealmentState(int32_t iChannel) = 0;
    /// Reading starts the metrics anew.
    virtual ZubResult GetPlayChannelConcealmentMetrics(int32_t iChannel, ZubConcealmentMetrics* pMetrics) = 0;
    virtual ZubResult GetPlayChannelE2EDelay(int32_t iChannel, uint32_t* puFirst, uint32_t* puSecond, uint32_t* puThird,
                                             uint32_t* puFourth) = 0;
    virtual ZubResult GetRxSpeechEnhancementsStats(int32_t iChannel, uint8_t* puFirstFlag, uint8_t* puSecondFlag,
                                                   uint32_t* puFirst, uint32_t* puSecond, uint32_t* puThird,
                                                   uint32_t* puFourth) = 0;
    /// Leaves the value as it is when the engine has no measurement.
    virtual ZubResult GetPlayChannelFrameSNR(int32_t iChannel, double* pdSnrDb) = 0;
    /// The mean square of the block played last.
    virtual ZubResult GetPlayChannelEnergy(int32_t iChannel, uint32_t* puEnergy) = 0;
    /// In dB; kZubMixedChannel asks for the mix.
    virtual ZubResult GetPlayChannelVoiceLevel(float* pfLevelDb, int32_t iChannel) = 0;
    /// The level of the mix as a root mean square, 0 to 32768.
    virtual ZubResult GetPlaybackVoiceLevel(uint32_t* puLevel) = 0;

    // Pulled audio.
    /// Reads the platform's format and hands it its sink during the call. From then on the received streams leave
    /// through that sink, started or not, and not through the speaker. Null restores the speaker.
    virtual ZubResult SetPlaybackPlatform(IZubAeAudioPlayPlatform* pPlatform) = 0;

    // Taps and processors. An adapter is registered once however often it is added, and is removed whatever point
    // the removal names.
    /// ePoint is a ZubTapPoint.
    virtual ZubResult AddAudioLocalDataTransport(IZubAeAudioDataExternalTransport* pTransport, int32_t ePoint) = 0;
    virtual ZubResult RemoveAudioLocalDataTransport(IZubAeAudioDataExternalTransport* pTransport, int32_t ePoint) = 0;
    /// ePoint is a ZubProcessingPoint.
    virtual ZubResult AddAudioDataExternalProcessing(IZubAeMediaExternalProcessing* pProcessing, int32_t ePoint) = 0;
    virtual ZubResult RemoveAudioDataExternalProcessing(IZubAeMediaExternalProcessing* pProcessing, int32_t ePoint) = 0;

    // Devices.
    virtual bool IsDeviceEnumeratorDisabled() = 0;
    /// The enumerator comes with one reference.
    virtual ZubResult GetDeviceEnumerator(IZubAudioDeviceEnumerator** ppEnumerator) = 0;
    virtual ZubResult SetCaptureDevice(const AudioDeviceDescriptor& device) = 0;
    /// The chosen device, or the default while none is chosen or the chosen one is unplugged. Like GetPlayDevice.
    virtual ZubResult GetCaptureDevice(AudioDeviceDescriptor& device) = 0;
    virtual ZubResult SetPlayDevice(const AudioDeviceDescriptor& device) = 0;
    virtual ZubResult GetPlayDevice(AudioDeviceDescriptor& device) = 0;
    /// True when the engine follows the default communication devices instead of the default ones.
    virtual ZubResult GetCommunicationDeviceFlag(bool* pbCommunication) = 0;
    /// eType is a ZubHostDeviceChange.
    virtual ZubResult DeviceChangedNotification(int32_t eType, int32_t iDeviceValue, int32_t iMoreValue) = 0;
    virtual ZubResult SetAudioDeviceSettings(const std::string& settings) = 0;
    /// Writes a mask of the system's sound effects that are on for the device.
    virtual ZubResult GetSoundEffectState4Device(const AudioDeviceDescriptor* pDevice, uint32_t* puState,
                                                 int32_t iFlags) = 0;
    virtual ZubResult AddAudioEngineSink(IZubAudioEngineSink* pSink) = 0;
    virtual ZubResult RemoveAudioEngineSink(IZubAudioEngineSink* pSink) = 0;

    // Volume and mute of a whole direction.
    /// eTarget is ZubFlow_Capture, ZubFlow_Playback or ZubFlow_Sharing.
    virtual ZubResult SetVolume(uint32_t uVolume, int32_t eTarget) = 0;
    virtual ZubResult GetVolume(uint32_t* puVolume, int32_t eTarget) = 0;
    virtual ZubResult MuteCapture(bool bMute) = 0;
    virtual ZubResult IsCaptureMuted(bool* pbMuted) = 0;
    virtual ZubResult MutePlayback(bool bMute) = 0;
    virtual ZubResult IsPlaybackMuted(bool* pbMuted) = 0;
};
