// Video that is encoded already: from an Annex B file, and into one.
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "Media.h"
#include "Viewer.h"
#include "kro/KroLocalVideoTrack.h"

namespace {

// The length is given because a view made from the bare literal would end at its first zero and be
// empty.
constexpr std::string_view kStartCode("\0\0\1", 3);
constexpr uint64_t kRtpClockRate = 90000;

// The parameter sets, types 7 and 8, lie between Sei and Delimiter, so a range check covers them
// without names of their own.
enum UnitType : uint8_t { Slice = 1, IdrSlice = 5, Sei = 6, Delimiter = 9 };

/// Cuts a stream into frames. A frame ends where, after a slice, there comes the first slice of a picture or one of
/// the units that lead a picture (from SEI over the parameter sets to the delimiter).
std::vector<std::string_view> SplitIntoFrames(std::string_view stream) {
    std::vector<std::string_view> frames;
    size_t uStart = stream.find(kStartCode);
    bool bHasSlice = false;
    for (size_t uAt = uStart; uAt != stream.npos; uAt = stream.find(kStartCode, uAt + kStartCode.size())) {
        const std::string_view head = stream.substr(uAt + kStartCode.size(), 2);
        // The type is in the low five bits of the unit's first byte: 0x65 gives 5, an IDR slice. A
        // unit cut off before its second byte gets 0, which neither is a slice nor leads a
        // picture.
        const int iType = head.size() == 2 ? head[0] & 0x1F : 0;
        const bool bSlice = iType == Slice || iType == IdrSlice;
        // A slice header begins with the number of its first macroblock in a code that writes 0 as
        // a single 1 bit. A set top bit therefore means the start of a new picture, and a clear
        // one a further slice of the same picture.
        const bool bLeads = bSlice ? (head[1] & 0x80) != 0 : iType >= Sei && iType <= Delimiter;
        if (bHasSlice && bLeads) {
            // With the last byte of a frame at 99 and 00 00 00 01 from 100 on, the start code is
            // found at 101. The search back gives 99, so the frame ends at 100 and the extra zero
            // belongs to neither frame.
            const size_t uEnd = stream.find_last_not_of('\0', uAt) + 1;  // A start code may have further zeros.
            frames.push_back(stream.substr(uStart, uEnd - uStart));
            uStart = uAt;
            bHasSlice = false;
        }
        bHasSlice = bHasSlice || bSlice;
    }
    // Units after the last picture that lead to no further slice are dropped, and a stream without
    // slices gives no frames.
    if (bHasSlice) {
        frames.push_back(stream.substr(uStart));
    }
    return frames;
}

KroResult SendFrame(IKroExternalInputter& inputter, std::string_view frame, uint64_t uIndex, int32_t iFps) {
    KroVideoEncodedFrameInfo info{};
    info.eCodecType = KroCodecType_AVC;
    // Both times are worked out from the index, not added up, so rounding does not build up: at 15
    // pictures a second, frame 1 is at 66 ms and frame 15 at exactly 1000 ms, with RTP steps of
    // 6000.
    info.uTimestamp = static_cast<uint32_t>(uIndex * 1000 / iFps);
    info.uRtpTimestamp = static_cast<uint32_t>(uIndex * kRtpClockRate / iFps);
    info.bMarker = 1;
    return inputter.InputMediaData(info.uTimestamp, KroMediaFormatType_VideoEncoded, &info,
                                   reinterpret_cast<const uint8_t*>(frame.data()), static_cast<uint32_t>(frame.size()));
}

}  // namespace

Report SendH264(const Engine& engine, const Arguments& arguments) {
    std::ifstream file(arguments.file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(file), {});
    // The frames are views into bytes, which must stay alive and unchanged until the last one is
    // sent.
    const std::vector<std::string_view> frames = SplitIntoFrames(bytes);
    // The first byte that is not zero has to be the 1 that ends the first start code: for 00 00 00
    // 01 both sides are 3. A file that is empty or cannot be opened gives npos on the left and, by
    // wrapping, 1 on the right, so it is refused too.
    if (bytes.find_first_not_of('\0') != bytes.find(kStartCode) + 2) {
        throw std::runtime_error(arguments.file + " is not an H.264 Annex B stream");
    }
    if (frames.empty()) {
        throw std::runtime_error(arguments.file + " holds no picture: it is an H.264 stream without a slice");
    }

    Ref<IKroLocalVideoExternalTrack> pTrack;
    Ref<IKroExternalInputter> pInputter;
    Check(engine->CreateLocalVideoExternalTrack(Out(pTrack), Kro_SourceType_Unspecified), "create a video track");
    Check(pTrack->GetExternalInputter(Out(pInputter)), "reach the track's input");

    Stream stream(engine, KroSessionType_Video, {}, arguments.address, arguments.iFps);
    stream.Start(*pTrack);
    SendInRealTime(frames.size(), arguments,
                   [&](size_t i) { return SendFrame(*pInputter, frames[i], i, arguments.iFps); });
    return FinishSending(stream, arguments);
}

Report ReceiveH264(const Engine& engine, const Arguments& arguments) {
    OutputFiles output;
    Stream stream(engine, KroSessionType_Video, arguments.address);
    FrameWriter writer;
    // Used after opening and again after the stream has stopped. A file stream stays in its failed
    // state, so the second call also notices a write that went wrong in between.
    const auto checkFile = [&] {
        if (!writer.file) {
            throw std::runtime_error("cannot write " + arguments.file);
        }
    };
    writer.file.open(arguments.file, std::ios::binary);
    checkFile();
    output.Created(arguments.file);

    Ref<IKroRemoteVideoTrack> pTrack;
    Check(engine->CreateRemoteVideoTrack(Out(pTrack)), "create a remote video track");
    Check(pTrack->AddExternalRenderer(&writer, nullptr), "record the track");
    // Runs before the writer and its file are destroyed, as it is declared after them.
    const Finally remove([&] { pTrack->RemoveExternalRenderer(&writer); });
    const Viewer viewer(*pTrack, stream.Session());  // For its key-frame requests.

    stream.Start(*pTrack);
    const std::optional<std::string> foreign =
        WaitForVideo(engine, stream, AnnounceListening(stream, arguments), "written");
    const Reception received = Received(stream);
    const KroTransportStatistics& traffic = received.traffic;
    const FramesArrived frames = CountFramesArrived(*pTrack);
    stream.Stop();
    checkFile();
    if (foreign) {
        return output.Finish({traffic, false, *foreign});
    }
    if (writer.uFrames == 0) {
        return output.Finish(
            {traffic, false, WhyNothingWasWritten(traffic, frames, writer.uFrames, "frame") + received.aside});
    }
    return output.Finish(
        {traffic, true, "wrote " + std::to_string(writer.uFrames) + " frames to " + arguments.file + received.aside});
}
