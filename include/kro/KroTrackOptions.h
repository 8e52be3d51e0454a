// The options of IKroMediaTrack::SetOption and GetOption: one numbering for every kind of track.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kro {

/// Each id says what it does, what its value is and which tracks take it. A "flag" is one byte, 0 for off. The size
/// given with a value must be exactly that of its type, and the value is copied during the call. An id that a track
/// does not take answers KRO_E_INVALIDARG.
///
/// "Local audio" is the microphone track and the host-fed audio track; "remote video" includes the remote screen
/// share. "All tracks" leaves out audio sharing, and the mixed-playback track, which accepts and ignores every id.
enum KroTrackOption : uint32_t {
    /// Quality class of the video. Value: KroVideoQuality. Set: camera, host-fed video, screen share, preview.
    KroTrackOption_VideoQuality = 0,
    /// Renders into drawing contexts that the host hands over (see IKroVideoRenderObserver); asking for the state that
    /// holds already is refused. Value: flag, 0 or 1 only. Set, get: video tracks.
    KroTrackOption_VideoWindowLessRender = 1,
    /// Lets the processing stage adapt the aspect ratio; fails on a track that has no such stage. Value: flag. Set,
    /// get: video tracks.
    KroTrackOption_AdaptiveAspectRatio = 2,
    /// How pictures are fitted into the track's windows, present and future. Value: KroRenderScalingMode. Set, get:
    /// video tracks.
    KroTrackOption_RenderScalingMode = 3,
    /// Face detection. Value: flag; on remote video KroFaceEffectPara. Set: camera, host-fed video, remote video.
    KroTrackOption_EnableFaceDetect = 4,
    /// Lip detection. Value: flag. Set: camera.
    KroTrackOption_EnableLipDetect = 5,
    /// Accepted without effect. Value: flag. Set: camera, remote video.
    KroTrackOption_CircularRender = 6,
    /// Accepted without effect. Value: flag. Set: camera, remote video.
    KroTrackOption_BlurringRender = 7,
    /// Accepted without effect. Value: flag. Set: camera, remote video.
    KroTrackOption_EllipseRender = 8,
    /// Accepted without effect. Value: KroRoundRectPara. Set: camera, remote video.
    KroTrackOption_RoundRectRender = 9,
    /// Collection of the decoder's concealment metrics. Value: uint32_t. Set: remote video.
    KroTrackOption_ConcealmentMetricStatus = 10,
    /// General encoder or decoder metrics. Value: KroVideoCommonMetrics. Get: camera, host-fed video, screen share,
    /// remote video.
    KroTrackOption_MetricCommon = 11,
    /// How long frames wait before decoding. Value: KroVideoCacheMetrics. Get: remote video.
    KroTrackOption_MetricVideoCacheDuration = 12,
    /// Key-frame metrics. Value: KroVideoIdrMetrics. Get: remote video.
    KroTrackOption_MetricVideoIDR = 13,
    /// Largest size, frame rate and number of layers. Value: KroVideoEncodeConfiguration. Set, get: camera, host-fed
    /// video, screen share.
    KroTrackOption_VideoEncodeConfiguraion = 14,
    /// 0 for one layer, 1 for several. Value: uint32_t. Set: camera, host-fed video, screen share.
    KroTrackOption_VideoEncodeLayerType = 15,
    /// CABAC entropy coding. Value: flag. Set: camera, host-fed video, screen share.
    KroTrackOption_VideoEncoderCabacSupport = 16,
    /// Upper limits of the encoder. Value: KroVideoCapabilityRecord. Set: camera, host-fed video, screen share. Get:
    /// camera, screen share.
    KroTrackOption_VideoEncodeMaxCapability = 17,
    /// The streams that the far side wants; setting writes a result byte per stream into the value. Value:
    /// KroVideoMultiStreamSubscription. Set: camera, host-fed video, screen share. Get: camera, screen share.
    KroTrackOption_VideoMultiStreamSubscribe = 18,
    /// Pictures from one key frame to the next, 0 for no period. Value: uint32_t. Set: camera, host-fed video, screen
    /// share.
    KroTrackOption_VideoEncodeIdrPeriod = 19,
    /// Hardware encoding. Value: flag. Set, get: camera, host-fed video, screen share.
    KroTrackOption_EnableHardwareVideoCapencoder = 20,
    /// Allows AV1. Value: flag. Set: camera, screen share.
    KroTrackOption_EnableAV1 = 21,
    /// Forbids AV1 encoding. Value: flag. Set, get: screen share.
    KroTrackOption_DisableAV1Encode = 22,
    /// Forbids AV1 encoding outside the video-content mode. Value: flag. Set, get: screen share.
    KroTrackOption_DisableAV1EncodeInNormalShare = 23,
    /// Lets the capture engine adjust time stamps. Value: flag. Set: camera.
    KroTrackOption_VideoFrameTimestampAdjustment = 24,
    /// Stabilisation, from the next camera start on. Value: flag. Set, get: camera, screen share.
    KroTrackOption_VideoStabilization = 25,
    /// Simulcast as separate H.264 streams. Value: flag. Set: camera, screen share.
    KroTrackOption_EnableSimulcastAVC = 26,
    /// Forces landscape pictures. Value: flag. Set, get: camera, host-fed video, screen share.
    KroTrackOption_LandscapeForce = 28,
    /// Sends the orientation with the stream in place of rotating the picture. Value: flag. Set, get: camera, host-fed
    /// video, screen share.
    KroTrackOption_EnableCVO = 29,
    /// Lets the capture parameters follow the encoder. Value: flag. Set: camera.
    KroTrackOption_EnableUpdateCapParam = 30,
    /// Mirrors the self view. Value: flag. Set: camera.
    KroTrackOption_EnableSelfPreviewHorizontalMirror = 31,
    /// Leaves out the 90p layer. Value: flag. Set: camera, screen share.
    KroTrackOption_Disable90P = 32,
    /// Allows 1080p. Value: flag. Set: camera, host-fed video, screen share.
    KroTrackOption_Enable1080P = 33,
    /// Allows 4K. Value: flag. Set: camera, host-fed video.
    KroTrackOption_Enable4KP = 34,
    /// Adaptive frame rate. Value: flag. Set, get: camera.
    KroTrackOption_EnableAdapFpsAdj = 35,
    /// One tuning value of the encoder. Value: KroVideoStrategyItem. Set: camera, host-fed video, screen share.
    KroTrackOption_VideoStrategy = 36,
    /// One tuning value of the processing stage. Value: KroVideoStrategyItem. Set: camera.
    KroTrackOption_VideoProcessingStrategy = 37,
    /// Accepted without effect. Value: anything. Set: camera.
    KroTrackOption_Reserved38 = 38,
    /// Accepted without effect. Value: anything. Set: camera.
    KroTrackOption_Reserved39 = 39,
    /// The format of the last camera start. Value: KroVideoRawFormat. Get: camera.
    KroTrackOption_GetCaptureFormat = 41,
    /// Switch 7 of the processing stage. Value: flag. Set: camera.
    KroTrackOption_VideoProcessingSwitch7 = 42,
    /// Switch 8 of the processing stage. Value: flag. Set: camera.
    KroTrackOption_VideoProcessingSwitch8 = 45,
    /// Option 24 of the processing stage. Value: the video engine's record. Set: camera.
    KroTrackOption_VideoProcessingOption24 = 46,
    /// Zoom factor. Value: float. Set, get: camera.
    KroTrackOption_VideoZoomFactor = 47,
    /// Focus point. Value: two floats, x and y. Set: camera.
    KroTrackOption_VideoFocusPoint = 48,
    /// Flash mode. Value: uint32_t. Set, get: camera.
    KroTrackOption_VideoFlashMode = 49,
    /// Torch mode. Value: uint32_t. Set, get: camera.
    KroTrackOption_VideoTorchMode = 50,
    /// Manual exposure duration and ISO. Value: 16 bytes, which the camera driver gets as they are. Set: camera.
    KroTrackOption_VideoCustomeExposureDurationISO = 51,
    /// Target bias of the automatic exposure. Value: float. Set: camera.
    KroTrackOption_VideoAutoExposureTargetBias = 52,
    /// Exposure duration. Value: KroCameraExposureDuration. Get: camera.
    KroTrackOption_VideoExposureDuration = 53,
    /// Exposure target bias. Value: KroCameraValueRange. Get: camera.
    KroTrackOption_VideoExposureTargetBias = 54,
    /// Exposure ISO. Value: KroCameraValueRange. Get: camera.
    KroTrackOption_VideoExposureISO = 55,
    /// AV1 encoding in RGB. Value: flag. Set, get: screen share.
    KroTrackOption_EnableAV1RGBEncoding = 56,
    /// Boosting mode of the processing stage. Value: uint32_t. Set, get: camera.
    KroTrackOption_VideoBoostingMode = 57,
    /// Switches noise reduction off. Value: flag. Set: camera.
    KroTrackOption_DisableDenoise = 58,
    /// Lets the capture follow the orientation of the user interface. Value: flag. Set: camera.
    KroTrackOption_EnableUIOrientation = 59,
    /// Orientation of the user interface. Value: uint32_t. Set: camera.
    KroTrackOption_UIOrientation = 60,
    /// Motion of the device. Value: uint32_t. Set: camera.
    KroTrackOption_DeviceMotion = 61,
    /// Colour conversion by an external video processor. Value: flag. Set: camera.
    KroTrackOption_EnableCscUseExternalVp = 62,
    /// Contrast adjustment. Value: flag. Set, get: camera, host-fed video.
    KroTrackOption_EnableAdjustContrast = 63,
    /// Lets the decoder show damaged pictures. Value: flag. Set, get: remote video.
    KroTrackOption_EnableDecoderMosaic = 64,
    /// Depth of the decoder's buffer. Value: uint32_t. Get: remote video.
    KroTrackOption_DecoderControlBufferDepth = 66,
    /// Time stamp of the frame decoded last. Value: uint32_t. Get: remote video.
    KroTrackOption_TimestampOfLatestDecodedFrame = 67,
    /// Time without a picture after which rendering is reported as blocked. Value: uint32_t, ms. Set: remote video.
    KroTrackOption_Block_Thresdhold = 68,
    /// Size of the receive buffer. Value: uint32_t. Set: remote video.
    KroTrackOption_DecodeBufferSize = 69,
    /// Least time that a frame stays in the receive buffer. Value: uint32_t. Set: remote video.
    KroTrackOption_MinDecodeBufferTime = 70,
    /// Smooth play-out. Value: flag. Set: remote video.
    KroTrackOption_EnableSmoothPlay = 71,
    /// Asks for a key frame now. Value: flag. Set: remote video.
    KroTrackOption_ForceRequestIDR = 72,
    /// Super resolution. Value: flag. Set, get: remote video.
    KroTrackOption_EnableReceiverSideSuperResolution = 73,
    /// The host decodes, through a renderer of encoded frames. Value: flag. Set: remote video.
    KroTrackOption_EnableExternalDecoder = 74,
    /// Hardware decoders to use from the next start on; needs KroTrackOption_EnableExternalDecoder first. Value:
    /// uint32_t. Set: remote video.
    KroTrackOption_HardwareVideoDecoderSupports = 75,
    /// Flicker detection. Value: flag. Set, get: remote video.
    KroTrackOption_EnableFlickerDetection = 76,
    /// Pauses or resumes the capture. Value: flag, paused only when exactly 1. Set: screen share.
    KroTrackOption_CapturePause = 77,
    /// Status of the capture engine. Value: eKroExternalCapturerStatus. Get: screen share.
    KroTrackOption_CaptureStatus = 78,
    /// Start does not wait for the capture to run. Value: flag. Set: camera, host-fed video, preview. Get: camera,
    /// host-fed video, screen share, preview.
    KroTrackOption_CaptureStartAsync = 79,
    /// Whether media are sent; on remote audio, whether they are accepted. Value: flag. Set: camera, host-fed video,
    /// screen share, local audio, audio sharing, remote audio. Get: camera, host-fed video, screen share, local audio,
    /// audio sharing, remote audio, local gamestate. Host-fed audio switches it itself: off at Stop, on with the first
    /// block after Start, a new format and SwitchCodec; mute it with KroTrackOption_EXTERNAL_DIGITAL_MUTE.
    KroTrackOption_SendingData = 80,
    /// Largest RTP payload, 0 for no limit; the session sets it. Value: uint32_t, bytes. Set: camera, host-fed video,
    /// screen share.
    KroTrackOption_MaxPayloadSize = 81,
    /// The stream ids that travel with each packet. Value: KroVidList. Set: local audio, audio sharing, local
    /// gamestate.
    KroTrackOption_VID = 82,
    /// Dynamic performance level. Value: uint32_t, a quality type. Set, get: camera, host-fed video, screen share.
    KroTrackOption_DynamicPerf = 83,
    /// Macroblock rate allowed by the performance control. Value: KroVideoCapabilityRecord. Set: camera, host-fed
    /// video.
    KroTrackOption_DPCEncodeCapability = 84,
    /// The bandwidth that the track needs. Value: KroTrackBandwidth. Get: camera, host-fed video, screen share, local
    /// audio, audio sharing, local gamestate.
    KroTrackOption_Bandwidth = 85,
    /// Detection of speech while muted. Value: flag. Set, get: local audio.
    KroTrackOption_EnableMuteDetection = 86,
    /// Music mode; with Opus it also switches error correction and voice detection off. Value: flag. Set, get: local
    /// audio.
    KroTrackOption_EnableMusicMode = 87,
    /// Analogue gain control. Value: flag. Set, get: local audio.
    KroTrackOption_EnableAAGC = 88,
    /// Echo cancellation. Value: flag. Set, get: local audio, audio sharing.
    KroTrackOption_EnableEC = 89,
    /// Voice activity detection. Value: flag. Set, get: local audio.
    KroTrackOption_EnableVAD = 90,
    /// Noise suppression. Value: flag. Set, get: local audio, remote audio.
    KroTrackOption_EnableNS = 91,
    /// Background noise removal. Value: flag. Set, get: local audio.
    KroTrackOption_EnableBNR = 92,
    /// Profile of the background noise removal. Value: uint32_t. Set, get: local audio.
    KroTrackOption_EnableBNRProfileMode = 94,
    /// Second generation of the desktop speech processing. Value: flag. Set, get: local audio.
    KroTrackOption_EnableDesktopST2_0 = 95,
    /// Gain control with the parameters of KroTrackOption_AGCOptimalParamData. Value: flag. Set, get: local audio.
    KroTrackOption_EnableAgcOptimalParams = 96,
    /// Parameters of the gain control. Value: 0 to 1023 bytes. Set: local audio.
    KroTrackOption_AGCOptimalParamData = 97,
    /// Drops the first second of the capture. Value: flag. Set, get: local audio.
    KroTrackOption_EnableDropSeconds = 98,
    /// Whether the call is on hold. Value: flag, on hold only when exactly 1. Set: local audio.
    KroTrackOption_OnHoldStatus = 99,
    /// Kind of echo canceller: 0 none, 1 built in, 3 Vesna, 2 (and any other) the default. Value: uint32_t. Set, get:
    /// local audio.
    KroTrackOption_ECType = 100,
    /// High-quality device mode. Value: flag. Set: local audio.
    KroTrackOption_QHdev = 101,
    /// Variable bit rate for Opus. Value: flag. Set: local audio.
    KroTrackOption_EnableOpusVBR = 102,
    /// Acoustic processing of audio that the host feeds. Value: flag. Set, get: local audio.
    KroTrackOption_EnableAcousticProcessingForExternalCapture = 103,
    /// Setting is not implemented; reading succeeds and writes nothing. Value: anything. Set, get: local audio.
    KroTrackOption_Reserved104 = 104,
    /// As KroTrackOption_Reserved104. Value: anything. Set, get: local audio.
    KroTrackOption_Reserved105 = 105,
    /// Capture level, -127 for silence; setting answers KRO_E_NOTIMPL. Value: float, dB. Get: local audio.
    KroTrackOption_GetVoiceLevel = 106,
    /// Sample rate of the encoder; on local audio 48000 while the mode in use is full band. Value: uint32_t, Hz. Set:
    /// local audio, audio sharing.
    KroTrackOption_EncodedBandwidth = 107,
    /// Interpretation group of the track, 0 for the main audio. Value: uint32_t. Set, get: local audio, remote audio.
    KroTrackOption_SI_QSBID = 108,
    /// Volume while the track carries the main audio, and readable only then; Stop resets it to full. Value: uint32_t,
    /// 0 to 65535. Set, get: remote audio.
    KroTrackOption_SI_MAINAUDIOCHANNELVOLUME = 109,
    /// Volume while the track carries an interpretation, and readable only then; Stop resets it to full. Value:
    /// uint32_t, 0 to 65535. Set, get: remote audio.
    KroTrackOption_SI_SIAUDIOCHANNELVOLUME = 110,
    /// Level of the interpretation that the track carries; refused on the main audio. Value: float, dB. Get: remote
    /// audio.
    KroTrackOption_SI_SIAUDIOCHANNELLEVEL = 111,
    /// Dumps every stage of the audio engine, for at most five minutes. Value: flag. Set: local audio.
    KroTrackOption_DE_EnableAll_Dumpfile = 113,
    /// Dumps the capture. Value: flag. Set: local audio.
    KroTrackOption_DE_EnableCapture_Dumpfile = 114,
    /// Dumps the echo canceller. Value: flag. Set: local audio.
    KroTrackOption_DE_EnableAEC_Dumpfile = 116,
    /// Dumps every track, and lifts the time limit of KroTrackOption_DE_EnableAll_Dumpfile. Value: flag. Set: local
    /// audio.
    KroTrackOption_DE_EnableMultiTrack_Dumpfile = 117,
    /// Dumps the digital gain control of the capture. Value: flag. Set: local audio.
    KroTrackOption_DE_EnableCaptureDAGC_Dumpfile = 118,
    /// Dumps the encoder. Value: flag. Set: local audio.
    KroTrackOption_DE_EnableEncoder_Dumpfile = 119,
    /// Dumps the playback mix. Value: flag. Set: local audio, remote audio.
    KroTrackOption_DE_EnablePlaybackMix_Dumpfile = 120,
    /// Dumps the digital gain control of the playback. Value: flag. Set: local audio, remote audio.
    KroTrackOption_DE_EnablePlaybackDAGC_Dumpfile = 121,
    /// Starts dumps that the track never ends. Value: uint32_t, a mask of stages. Set: local audio.
    KroTrackOption_LongTermModuleDump = 122,
    /// Handed to the audio engine as it is. Value: any size. Set: local audio, remote audio.
    KroTrackOption_AudioEngineOption = 123,
    /// The name under which remote audio tracks log the option above.
    KroTrackOption_DE_EngineTrackValue = KroTrackOption_AudioEngineOption,
    /// Dumps the key stages for that long, at most two hours; 0 ends it. Value: int32_t, ms. Set: local audio.
    KroTrackOption_EnableKey_Dumpfile = 124,
    /// The call id; reading succeeds and writes nothing. Value: text of 1 to 127 bytes. Set, get: all tracks.
    KroTrackOption_Cid = 125,
    /// Least height of a down-sampled capture. Value: int32_t, pixels. Set, get: screen share.
    KroTrackOption_MaxScreenCaptureDownSampleMinHeight = 126,
    /// Greatest height of a down-sampled capture. Value: int32_t, pixels. Set, get: screen share.
    KroTrackOption_MaxScreenCaptureDownSampleMaxHeight = 127,
    /// Adds a window to those shared. Value: window handle (8 bytes). Set: screen share.
    KroTrackOption_AddSharedWindow = 128,
    /// Removes a window from those shared. Value: window handle (8 bytes). Set: screen share.
    KroTrackOption_RemoveSharedWindow = 129,
    /// Adds a window to those hidden. Value: window handle (8 bytes). Set: screen share.
    KroTrackOption_AddUnSharedWindow = 130,
    /// Removes a window from those hidden. Value: window handle (8 bytes). Set: screen share.
    KroTrackOption_RemoveUnSharedWindow = 131,
    /// Adds a process to those shared. Value: uint32_t process id. Set: screen share.
    KroTrackOption_AddSharedProcess = 132,
    /// Removes a process from those shared. Value: uint32_t process id. Set: screen share.
    KroTrackOption_RemoveSharedProcess = 133,
    /// Adds a process to those hidden. Value: uint32_t process id. Set: screen share.
    KroTrackOption_AddUnSharedProcess = 134,
    /// Removes a process from those hidden. Value: uint32_t process id. Set: screen share.
    KroTrackOption_RemoveUnSharedProcess = 135,
    /// The display to share. Value: uint64_t display id. Set: screen share.
    KroTrackOption_SelectSharedDisplay = 136,
    /// The display to share. Value: the value pointer is the connector's name; the size is 8. Set: screen share.
    KroTrackOption_SelectSharedDisplay_WayLand = 137,
    /// Capture mode. Value: eKroScreenCaptureMode. Set, get: screen share.
    KroTrackOption_ConfigCaptureMode = 138,
    /// Allows down-sampling of the capture. Value: flag. Set: screen share.
    KroTrackOption_ConfigEnableCaptureDownsample = 139,
    /// Screen coding mode. Value: uint32_t. Set: screen share.
    KroTrackOption_ConfigSceenCodeCMode = 140,
    /// Background behind shared applications. Value: uint32_t colour. Set: screen share.
    KroTrackOption_ConfigAppShareBackgroundColor = 141,
    /// Number of capture threads. Value: uint32_t. Set: screen share.
    KroTrackOption_ConfigSceenCaptureThreadCount = 142,
    /// Not 0: encodes the share as moving video. Value: uint32_t. Set: screen share.
    KroTrackOption_ConfigSceenShareMode = 143,
    /// Skips unchanged frames. Value: flag. Set: screen share.
    KroTrackOption_EnableSceenShareCheckDup = 144,
    /// Captures window by window. Value: flag. Set: screen share.
    KroTrackOption_EnableSceenShareWindowBaseContent = 145,
    /// Switches the system's animations off while sharing. Value: flag. Set: screen share.
    KroTrackOption_DisableSystemAnimation = 146,
    /// Leaves out the menu bar. Value: flag. Set: screen share.
    KroTrackOption_EnableSceenShareExcludeMenuBar = 147,
    /// Guards the calls of the magnifier capturer. Value: flag. Set: screen share.
    KroTrackOption_EnableCatchMagAPIException = 148,
    /// Most windows that the magnifier capturer hides. Value: uint32_t. Set: screen share.
    KroTrackOption_SetMagCapturerMaxExcludeWindowCount = 149,
    /// Lets the capturer change the desktop composition. Value: flag. Set: screen share.
    KroTrackOption_EnableChangeAeroMode = 150,
    /// Describes the source to the encoder. Value: KroShareSourceInfo. Set: screen share.
    KroTrackOption_ConfigSourceInfo = 151,
    /// Follows the system's content picker. Value: flag. Set: screen share.
    KroTrackOption_ListenOnMacContentSharingPicker = 152,
    /// The codec's forward error correction. Value: flag. Set, get: local audio, audio sharing.
    KroTrackOption_EnableFEC = 153,
    /// Whether the track counts as active. Value: flag. Set: host-fed video.
    KroTrackOption_IsActiveLocalVideoExternalTrack = 154,
    /// Packets that go to an RTP data renderer go no further; applies to renderers added afterwards. Value: flag. Set:
    /// all tracks.
    KroTrackOption_DataTerminatedAtRTP = 155,
    /// Frame-rate table of the performance control. Value: KroShareSpcFpsInfo. Set: screen share.
    KroTrackOption_ConfigShareSpcFpsInfo = 156,
    /// Status of the performance control. Value: uint32_t, KroShareDpcStatus bits. Set: screen share.
    KroTrackOption_SetNewShareDpcStatus = 157,
    /// Steps up that the performance control has taken. Value: uint32_t. Get: screen share.
    KroTrackOption_GetNewShareDpcUpActionCnt = 158,
    /// Steps down that the performance control has taken. Value: uint32_t. Get: screen share.
    KroTrackOption_GetNewShareDpcDownActionCnt = 159,
    /// Whether the performance control can step down. Value: flag. Get: screen share.
    KroTrackOption_GetNewShareDpcCanDown = 160,
    /// Whether the performance control can step up. Value: flag. Get: screen share.
    KroTrackOption_GetNewShareDpcCanUp = 161,
    /// Playback stream mode. Value: uint32_t. Set: local audio, remote audio.
    KroTrackOption_SetPlaybackStreamMode = 162,
    /// Playback stream mode. Value: uint32_t. Get: local audio, remote audio.
    KroTrackOption_GetPlaybackStreamMode = 163,
    /// Always fails. Value: anything. Set, get: local audio.
    KroTrackOption_CaptureAudioResouce = 164,
    /// Audio sharing mode. Value: uint32_t. Set, get: audio sharing.
    KroTrackOption_AudioSharingMode = 165,
    /// Transport mode of the shared audio. Value: uint32_t. Set, get: audio sharing.
    KroTrackOption_AudioSharingTransportMode = 166,
    /// Whether the far side wants stereo. Value: flag. Set: audio sharing.
    KroTrackOption_AudioSharingSubscribeStereo = 167,
    /// Signal-to-noise ratio of the last frame; -127 and KRO_S_FALSE if unknown. Value: double, dB. Get: remote audio.
    KroTrackOption_GetFrameSNRVal = 168,
    /// Energy of the played stream; KRO_E_FAIL while there is none. Value: uint32_t. Get: remote audio.
    KroTrackOption_PlaybackEnergy = 169,
    /// Makes the camera deliver frames in memory even with hardware encoding. Value: flag. Set: camera.
    KroTrackOption_ForceEnableDataCallback = 170,
    /// Detects whether text or video is shared. Value: flag. Set: screen share.
    KroTrackOption_EnableAutoContentTypeDetect = 171,
    /// Content detection by a model. Value: flag. Set: screen share.
    KroTrackOption_UsingAIContentDetect = 172,
    /// Text recognition by a model. Value: flag. Set: screen share.
    KroTrackOption_UsingAIOCR = 173,
    /// The kind of content shared. Value: eKroContentType. Set: screen share.
    KroTrackOption_SetShareContentType = 174,
    /// One sharing sub-option. Value: KroShareTrackOptionData. Set: screen share.
    KroTrackOption_SetShareOption = 175,
    /// Number of temporal layers. Value: uint32_t. Set: screen share.
    KroTrackOption_TemporalLayerNum = 176,
    /// Speed setting of the AV1 encoder. Value: uint32_t. Set: camera, screen share.
    KroTrackOption_AV1_ENCODER_SPEED = 177,
    /// High fidelity at high frame rates. Value: flag. Set: screen share.
    KroTrackOption_EnableHighFidelityHfpsShare = 178,
    /// Sends silence in place of the call's microphone and pushed audio. Value: flag. Set: local audio.
    KroTrackOption_EXTERNAL_DIGITAL_MUTE = 179,
    /// Digital volume. Value: uint32_t, 0 to 65535. Set, get: local audio.
    KroTrackOption_EXTERNAL_DIGITAL_VOLUME = 180,
    /// Less-echo mode. Value: flag. Set, get: local audio.
    KroTrackOption_LessEchoMode = 181,
    /// Extended delay estimation. Value: flag. Set, get: local audio.
    KroTrackOption_DelayEstEx = 182,
    /// Rotation of the picture. Value: uint32_t. Set, get: camera.
    KroTrackOption_VideoRotation = 183,
    /// Resize method. Value: uint32_t. Set, get: camera, host-fed video.
    KroTrackOption_VideoResizeMethod = 184,
    /// Accepted without effect. Value: anything. Set: camera.
    KroTrackOption_Reserved185 = 185,
    /// Version of the virtual-background model. Value: a text buffer of any size, untouched without a portrait effect.
    /// Get: camera.
    KroTrackOption_VBG_MODEL_VERSION = 186,
    /// Framework of the virtual-background model. Value: a text buffer of any size, untouched without a portrait
    /// effect. Get: camera.
    KroTrackOption_VBG_FRAMEWORK_TYPE = 187,
    /// Concealment since the previous reading. Value: KroAudioConcealmentMetrics. Get: remote audio.
    KroTrackOption_GetConcealmentMetrics_BetweenPreviousQueryAndNow = 188,
    /// Position of the presenter over the shared content. Value: KroImmersiveOverlapPos. Set: camera, host-fed video.
    KroTrackOption_SetImmersiveOverlapPos = 189,
    /// Not 0: immersive sharing. Value: uint32_t. Set: camera, host-fed video.
    KroTrackOption_SetImmersiveShareEn = 190,
    /// Captures without the system's processing. Value: flag. Set: local audio.
    KroTrackOption_CaptureRawData = 191,
    /// Multi-channel pre-processing. Value: flag. Set, get: local audio.
    KroTrackOption_MultiChannelPreprocess = 192,
    /// Joint non-linear echo processing. Value: flag. Set: local audio.
    KroTrackOption_JointNLP = 193,
    /// Optimisation of the Vesna echo canceller. Value: flag. Set, get: local audio.
    KroTrackOption_VesnaAECOpt = 194,
    /// Desktop optimisation of the Vesna echo canceller. Value: flag. Set, get: local audio.
    KroTrackOption_DesktopVesnaAECOpt = 195,
    /// Stereo echo cancellation. Value: flag. Set, get: local audio.
    KroTrackOption_StereoAEC = 196,
    /// Talker mode of the background noise removal. Value: uint32_t. Set, get: local audio.
    KroTrackOption_EnableBNRTalkerMode = 197,
    /// The track's identity. Value: uint64_t: the call id in bits 0 to 31, the session type in bits 32 to 35. Set: all
    /// tracks.
    KroTrackOption_KROIdentity = 198,
    /// The part of the display to share. Value: KroScreenRect. Set: screen share.
    KroTrackOption_SelectSharedPortion = 199,
    /// Lets Start succeed although there is no speaker. Value: flag. Set, get: remote audio.
    KroTrackOption_TrackAudioWithoutDevice = 200,
    /// Spatial audio. Value: flag. Set, get: remote audio.
    KroTrackOption_EnableHRTF = 201,
    /// Statistics of the capture's digital gain control. Value: KroAudioDAGCStatistics. Get: local audio.
    KroTrackOption_GetCaptureDAGC_Statistics = 202,
    /// Statistics of the playback's digital gain control. Value: KroAudioDAGCStatistics. Get: remote audio.
    KroTrackOption_GetPlaybackDAGC_Statistics = 203,
    /// 48 kHz in music mode, from the next setting of the mode or the sample rate on. Value: flag. Set, get: local
    /// audio.
    KroTrackOption_FullbandMusicMode = 204,
    /// 48 kHz outside music mode. Value: flag. Set, get: local audio.
    KroTrackOption_FullbandSpeechMode = 205,
    /// Limits of the adaptive bit rate. Value: the first 12 bytes of KroAdaptiveBandwidthConfig. Set, get: local audio.
    KroTrackOption_AdaptiveBandwidthConfig = 206,
    /// The newer background noise removal. Value: flag. Set, get: local audio, remote audio.
    KroTrackOption_UpdateBNRVersion = 207,
    /// The newer mobile speech processing. Value: flag. Set, get: local audio.
    KroTrackOption_UpdateMoiblieSTVersion = 208,
    /// Voice restoration. Value: flag. Set, get: remote audio.
    KroTrackOption_EnableVORN = 209,
    /// Allows the Pellit codecs. Value: flag. Set: local audio, audio sharing, remote audio.
    KroTrackOption_EnablePellit = 210,
    /// Delays a change of codec. Value: flag. Set: local audio.
    KroTrackOption_CodecDelaySwitch = 211,
    /// The playback codec. Value: AudioCodecEntry. Set: remote audio.
    KroTrackOption_SetPlayBackCodecInst = 212,
    /// Version of the Pellit encoder. Value: a buffer of any size, which the audio engine fills. Get: local audio.
    KroTrackOption_PellitEncHPVersion = 213,
    /// Version of the Pellit decoder. Value: a buffer of any size, which the audio engine fills. Get: local audio.
    KroTrackOption_PellitDecHPVersion = 214,
};

/// The longest value of KroTrackOption_Cid, in bytes.
inline constexpr uint32_t kKroMaxCidLength = 127;

/// Value of KroTrackOption_EnableFaceDetect on a remote video track.
struct KroFaceEffectPara {
    uint8_t enable;
    uint8_t reserved[23];
};
static_assert(sizeof(KroFaceEffectPara) == 24);

/// Value of KroTrackOption_RoundRectRender.
struct KroRoundRectPara {
    uint8_t enable;
    uint8_t reserved[3];
    float radius;
};
static_assert(sizeof(KroRoundRectPara) == 8);

/// Value of KroTrackOption_VID.
struct KroVidList {
    uint8_t count;        ///< 0 empties the track's list.
    const uint8_t* vids;  ///< `count` ids.
};
static_assert(sizeof(KroVidList) == 16 && offsetof(KroVidList, vids) == 8);

/// Value of KroTrackOption_Bandwidth, in bytes per second. Video tracks give the last report of their encoder instead:
/// bits per second, and zeros before the first picture.
struct KroTrackBandwidth {
    uint32_t uMaxBandwidth;
    uint32_t uMinBandwidth;
    uint32_t uMaxSubscribedBandwidth;  ///< Written by video tracks only.
};
static_assert(sizeof(KroTrackBandwidth) == 12);

}  // namespace kro
