// What kro-call does with each kind of media. Every function returns when its stream has ended.
#pragma once

#include <optional>

#include "Arguments.h"
#include "Stream.h"
#include "kro/KroMediaCodec.h"
#include "kro/KroRemoteVideoTrack.h"

/// What became of a stream at one of its ends.
struct Report {
    KroTransportStatistics traffic{};
    bool bGood = false;  ///< The media really left, or really arrived.
    std::string text;
    /// What is known of the loss, when it is not this end's own count in `traffic`, as "no receiver report".
    std::optional<std::string> loss;
};

/// Removes the files that a receive has created, unless it keeps them: a receive that fails leaves nothing half-made.
/// Declare it before what writes them, which must have closed them before they can be removed on every system.
class OutputFiles {
public:
    OutputFiles() = default;
    OutputFiles(const OutputFiles&) = delete;
    ~OutputFiles();

    /// Call it once the file has been created, so that a file which was there and could not be written stays.
    void Created(const std::string& file) { m_files.push_back(file); }
    /// Answers the report, and keeps the files if it is good.
    Report Finish(Report report);

private:
    std::vector<std::string> m_files;
};

/// Both ends of one of the demo's flows.
struct Loopback {
    /// Video is sent at `iFps` pictures a second.
    Loopback(const Engine& caller, const Engine& callee, KroSessionType eType, int32_t iFps = 0)
        : receiver(callee, eType, {Address::kLoopback}),
          sender(caller, eType, {Address::kLoopback}, receiver.LocalAddress(), iFps) {}

    /// Runs the two tracks for three seconds, calling `step` all the while; on a busy machine for longer, until it has
    /// answered that the media has arrived.
    Report Run(IKroMediaTrack& local, IKroMediaTrack& remote, const std::function<bool()>& step);

    Stream receiver;
    Stream sender;
};

/// What a stream that receives took: its figures, whose packets and bytes count only what its track took, and what the
/// track set aside of other sources and never played.
struct Reception {
    KroTransportStatistics traffic{};
    std::string aside;  ///< As "; set aside 25 packets of 1 other source"; empty when it set aside nothing.
};

Reception Received(const Stream& stream);

/// Says where the stream listens, and answers when to stop.
Clock::time_point AnnounceListening(const Stream& stream, const Arguments& arguments);

/// Has each frame sent when it is due, until the last one or Ctrl-C.
void SendInRealTime(size_t uFrames, const Arguments& arguments, const std::function<KroResult(size_t)>& send);

/// Stops a stream that has sent a file.
Report FinishSending(Stream& stream, const Arguments& arguments);

/// The first of the engine's codecs of that media type that `isWanted` takes, if any.
Ref<IKroMediaCodec> FindCodec(const Engine& engine, KroMediaType eType,
                              const std::function<bool(IKroMediaCodec&)>& isWanted);

/// As "audio of payload type 0 (PCMU)" for a static payload type that one of the engine's codecs uses, else as
/// "payload type 111": a dynamic one names no codec without an SDP.
std::string DescribePayloadType(const Engine& engine, uint8_t uPayloadType);

/// What a remote video track counted of the frames that came whole out of the packets.
struct FramesArrived {
    uint32_t uWhole = 0;
    /// Key frames among them. The track holds back every frame before the first, since none can be shown without it.
    uint32_t uKeyFrames = 0;
};

/// Asks the track, before it stops.
FramesArrived CountFramesArrived(IKroRemoteVideoTrack& track);

/// Why a receive of video wrote nothing, from what the library counted: the packets of `traffic`, the frames that
/// came whole out of them, and `uPassedOn` of those that reached the host, of which none could be decoded if there are
/// any. `what` is what it writes, "frame" say.
std::string WhyNothingWasWritten(const KroTransportStatistics& traffic, const FramesArrived& frames, uint32_t uPassedOn,
                                 const std::string& what);

/// Waits until the deadline or Ctrl-C, unless RTP of another payload type comes before any video does: then answers
/// which arrived, and that only H.264 can be `done` ("written", say).
std::optional<std::string> WaitForVideo(const Engine& engine, const Stream& stream, Clock::time_point deadline,
                                        const std::string& done);

// Audio.cpp
Report CallWithMicrophone(const Engine& caller, const Engine& callee);
Report SendWav(const Engine& engine, const Arguments& arguments);
Report ReceiveWav(const Engine& engine, const Arguments& arguments);

// Video.cpp
Report CallWithCamera(const Engine& caller, const Engine& callee);
Report SendYuv(const Engine& engine, const Arguments& arguments);
Report ReceiveYuv(const Engine& engine, const Arguments& arguments);

// H264.cpp
Report SendH264(const Engine& engine, const Arguments& arguments);
Report ReceiveH264(const Engine& engine, const Arguments& arguments);

// Screen.cpp
Report CallWithScreen(const Engine& caller, const Engine& callee);

// Data.cpp
Report CallWithData(const Engine& caller, const Engine& callee);
