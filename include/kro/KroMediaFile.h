// Playing a file into a track, and writing a track's media to files.
//
// A path names a WAV file when the text after its last dot is exactly "wav". Every other file is raw: frames or PCM
// samples back to back, without a header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kro/KroExternalMedia.h"

namespace kro {

/// The ids of SetConfig. It answers KRO_E_NOTIMPL for an id that the object does not take, KRO_E_FAIL for a wrong
/// size or an unusable format, and KRO_E_INVALIDARG for a null value.
enum KroMediaFileConfig : uint32_t {
    /// KroVideoRawFormat; capturer. The file's frames and their rate. Without a positive rate the pace stays as it is.
    /// A size beyond KroVideoSizeFits (KroVideoFormat.h) is an unusable format.
    KroMediaFileConfig_VideoRawFormat = 0,
    /// KroAudioRawFormat; capturer and renderer. Audio moves in chunks of 10 ms, rounded down to whole bytes per
    /// millisecond: 1760 bytes for 16-bit stereo at 44100 Hz.
    KroMediaFileConfig_AudioRawFormat = 1,
    /// No value, but the size of a KroAudioRawFormat; capturer. Takes the format of the WAV file named before.
    KroMediaFileConfig_AudioWavFormat = 2,
    /// One byte; capturer. 1, the default, rewinds at the end of the file; any other value ends the stream there.
    KroMediaFileConfig_GoLoop = 100,
    /// bool; capturer. Timestamps count the frames from 0 instead of following the clock. Off by default.
    KroMediaFileConfig_TimestampMode = 102,
    /// bool; renderer. Pictures of all sizes go to the target itself, each behind a RawFrameHeader. Off by default.
    /// Setting it to either value closes the raw files; the next frame begins its file anew.
    KroMediaFileConfig_DumpWithFormat = 103,
    /// bool; renderer. When off, the files are created and stay empty. On by default.
    KroMediaFileConfig_SaveToFile = 104,
    /// uint32_t above 0; capturer. The pace of video in frames per second. A change restarts a running capturer.
    KroMediaFileConfig_SetFPS = 105
};

/// Precedes each picture in a file of KroMediaFileConfig_DumpWithFormat. Little-endian.
struct RawFrameHeader {
    uint32_t uHeaderWord = 60;  ///< Always 60, which is not the size of this record.
    KroMediaFormatType eFormatType{};
    uint32_t uLength = 0;  ///< The bytes of the picture that follows, as it was received.
    KroVideoRawFormat format{};
};
static_assert(sizeof(RawFrameHeader) == 36 && offsetof(RawFrameHeader, format) == 12);

class IKroMediaFileCapturer;

/// Hears of the end of a file that does not loop.
class KRO_INTERFACE IKroMediaFileCapturerObserver {
public:
    /// Comes once per run, on the capturer's thread, which may stop the capturer from here. For audio it comes once
    /// the file's last sample has gone to the inputter, and silent chunks follow until Stop; video repeats its last
    /// frame.
    virtual void OnEndOfStream(IKroMediaFileCapturer* pCapturer) = 0;
    virtual ~IKroMediaFileCapturerObserver() = default;
};

/// Plays raw video, raw PCM or a WAV file into an inputter in real time. Give it an inputter, a file and a format,
/// then call Start.
///
/// Start begins a raw file anew, and answers KRO_E_INVALIDPOINTER for a file that cannot be opened and KRO_E_FAIL for
/// one shorter than a frame. A WAV file begins with one silent chunk, and after Stop goes on from where it stood. Audio
/// goes in chunks of 10 ms, and silence fills the last chunk of a file that does not loop. A paused capturer must be
/// resumed before Stop; a call in the wrong status answers KRO_E_FAIL. An observer or the inputter may release the
/// capturer, which then ends when the callback returns.
class KRO_INTERFACE IKroMediaFileCapturer : public IKroExternalCaptureEngine {
public:
    /// Takes up to `iLength` bytes of the path. A WAV file is opened at once: KRO_S_FALSE when that fails.
    virtual KroResult SetCaptureFile(const char* pFilePath, int32_t iLength) = 0;
    /// Delivers one frame or chunk on this thread and answers what the inputter does. KRO_E_INVALIDPOINTER without an
    /// inputter or a format.
    virtual KroResult CaptureOneFrameData() = 0;
    /// With false, the next Start leaves the pace to the host's calls of CaptureOneFrameData.
    virtual void EnableTimer(bool bEnable) = 0;
    /// See KroMediaFileConfig.
    virtual KroResult SetConfig(KroMediaFileConfig eConfig, void* pValue, uint32_t uSize) = 0;
    /// See IKroMediaEventNotifier.
    virtual KroResult AddObserver(IKroMediaFileCapturerObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroMediaFileCapturerObserver* pObserver) = 0;
};

/// Sees the media of a file renderer. Not reference counted.
class KRO_INTERFACE IKroMediaFileRenderSink {
public:
    /// Takes pushed media in place of the files, and sees pulled audio before it is written. The pointers are valid
    /// during the call, from which the renderer's answerer must not be registered or unregistered. The sink, like the
    /// answerer, may release the renderer, which then ends when the call returns.
    virtual KroResult OnRenderData(uint32_t uTimestamp, KroMediaFormatType eFormatType, const void* pFormat,
                                   const uint8_t* pData, uint32_t uLength) = 0;
    virtual ~IKroMediaFileRenderSink() = default;
};

/// An external renderer that writes files: pictures as they are pushed, audio as it is pushed or pulled. To pull, set
/// KroMediaFileConfig_AudioRawFormat before adding it to a remote audio track. Remove it from the track before
/// releasing it.
///
/// Audio goes to the target itself; a WAV target takes 16-bit audio and nothing else. Pictures go to one file per
/// size, I420 without its row padding: "out.i420" becomes "out_640x360.i420", and "out" becomes "out_640x360.yuv".
/// RenderMediaData answers KRO_E_INVALIDPOINTER when a raw file cannot be created and KRO_E_FAIL when it cannot be
/// written; its package form answers KRO_E_NOTIMPL whatever it did.
///
/// A file that can take no more (a full disk, or a WAV file at 4 GiB, the most that its header can count: about 6.2
/// hours of 48 kHz stereo) stops at the first write that fails, pushed or pulled, and one line at error level names
/// it. What was written before stays readable; nothing more goes into that file, and every later push into it answers
/// KRO_E_FAIL. A pull has no one to answer, so that line is the only word of it. A new target begins a new WAV file,
/// and setting KroMediaFileConfig_DumpWithFormat begins new raw files.
class KRO_INTERFACE IKroMediaFileRenderer : public IKroUnknown, public IKroExternalRenderer {
public:
    /// Takes up to `iLength` bytes of the path. A WAV file is created at once: KRO_E_INVALIDPOINTER when that fails.
    /// Raw files are created by their first data, and those that are open already stay in use.
    virtual KroResult SetTargetFile(const char* pFilePath, int32_t iLength) = 0;
    /// See KroMediaFileConfig.
    virtual KroResult SetConfig(KroMediaFileConfig eConfig, void* pValue, uint32_t uSize) = 0;
    /// Null removes the sink, which is not called again once this returns.
    virtual KroResult SetRenderSink(IKroMediaFileRenderSink* pSink) = 0;
};

}  // namespace kro
