// Pictures that the library encodes and decodes: from the camera, from an I420 file, and into one.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "Media.h"
#include "MediaFiles.h"
#include "Viewer.h"
#include "kro/KroLocalVideoTrack.h"
#include "kro/KroMediaDevice.h"

namespace {

// Goes into both the capture format and the call's Loopback, so that the two agree on the rate.
constexpr int32_t kCameraFps = 15;

/// The file renderer writes the pictures of each size to a file of their own: "out.yuv" becomes "out_640x360.yuv".
std::string SizedName(const std::filesystem::path& wanted, const Viewer::Size& size) {
    // ReceiveYuv finds the renderer's files by this name, so it has to match the renderer's own
    // choice exactly. The directory is kept: "a/out.yuv" at 320x180 gives "a/out_320x180.yuv".
    std::filesystem::path written = wanted;
    written.replace_filename(wanted.stem().string() + "_" + size.Text());
    // Appended, not set with replace_extension, which would cut a stem such as "a.b_640x360" at
    // its own dot. A name without extension gets ".yuv".
    written += wanted.has_extension() ? wanted.extension() : ".yuv";
    return written.string();
}

}  // namespace

// The viewer both supplies the condition given to Run, at least one decoded picture, and the text
// of the report; the report's other fields stay as Run left them.
Report CallWithCamera(const Engine& caller, const Engine& callee) {
    Ref<IKroLocalVideoTrack> pCamera;
    Ref<IKroMediaDevice> pDevice;
    const KroVideoRawFormat format{KroI420, 640, 360, kCameraFps};
    Check(caller->CreateLocalVideoTrack(Out(pCamera)), "create a camera track");
    Check(pCamera->GetCaptureDevice(Out(pDevice)), "find the default camera");
    Check(pCamera->SetCaptureFormat(&format), "choose the camera's format");

    Ref<IKroRemoteVideoTrack> pRemote;
    Check(callee->CreateRemoteVideoTrack(Out(pRemote)), "create a remote video track");

    Loopback call(caller, callee, KroSessionType_Video, kCameraFps);
    // Declared after the track and the call because it keeps references to the track and the
    // session: it is destroyed first and can still take itself off the track.
    const Viewer viewer(*pRemote, call.receiver.Session());
    Report report = call.Run(*pCamera, *pRemote, [&] { return viewer.Pictures() > 0; });
    report.text = "rendered " + viewer.Summary();
    return report;
}

Report SendYuv(const Engine& engine, const Arguments& arguments) {
    const KroVideoRawFormat format{KroI420, arguments.iWidth, arguments.iHeight, static_cast<float>(arguments.iFps)};
    // I420 takes one byte of luma per pixel and two chroma planes of a quarter of that: 640x360
    // needs 230400 * 3 / 2 = 345600 bytes. Widening before the product keeps large sizes from
    // overflowing int32_t. Neither side may be 0, since this is a divisor below.
    const uintmax_t uPictureBytes =
        static_cast<uintmax_t>(format.iWidth) * static_cast<uintmax_t>(format.iHeight) * 3 / 2;
    const uintmax_t uFileBytes = std::filesystem::file_size(arguments.file);
    const auto uPictures = static_cast<size_t>(uFileBytes / uPictureBytes);
    if (uPictures == 0) {
        throw std::runtime_error(arguments.file + " is shorter than one picture");
    }
    // A file of 1000000 bytes at 640x360 holds 2 pictures, and 308800 bytes are left over. That
    // earns a warning, not a failure.
    if (const uintmax_t uLeftOver = uFileBytes % uPictureBytes; uLeftOver != 0) {
        std::cerr << "kro-call: leaving out the last " << uLeftOver << " bytes of " << arguments.file
                  << ", which are less than a picture of " << arguments.iWidth << "x" << arguments.iHeight << " ("
                  << uPictureBytes << " bytes)" << std::endl;
    }
    Ref<IKroLocalVideoExternalTrack> pTrack;
    Check(engine->CreateLocalVideoExternalTrack(Out(pTrack), Kro_SourceType_Unspecified), "create a video track");
    Stream stream(engine, KroSessionType_Video, {}, arguments.address, arguments.iFps);
    stream.Start(*pTrack);

    const auto pCapturer = CreateFileCapturer(engine, arguments.file, *pTrack, KroMediaType_MainVideo);
    Configure(*pCapturer, KroMediaFileConfig_VideoRawFormat, format, "play " + arguments.file);
    pCapturer->EnableTimer(false);  // Its own timer may repeat the last picture before it reports the end.
    Check(pCapturer->Start(), "play " + arguments.file);
    // With the timer off, pictures are asked for at the pace of SendInRealTime. The index goes
    // unused because CaptureOneFrameData takes no position.
    SendInRealTime(uPictures, arguments, [&](size_t) { return pCapturer->CaptureOneFrameData(); });
    return FinishSending(stream, arguments);
}

Report ReceiveYuv(const Engine& engine, const Arguments& arguments) {
    OutputFiles output;
    Stream stream(engine, KroSessionType_Video, arguments.address);
    // Opening the stream creates the file, or empties an existing one, so an unwritable path fails
    // before any waiting. The second test comes after it, when the file exists, and turns away
    // devices and the like.
    if (!std::ofstream(arguments.file) || !std::filesystem::is_regular_file(arguments.file)) {
        throw std::runtime_error("cannot write " + arguments.file);
    }
    output.Created(arguments.file);
    Ref<IKroRemoteVideoTrack> pTrack;
    Check(engine->CreateRemoteVideoTrack(Out(pTrack)), "create a remote video track");
    const Viewer viewer(*pTrack, stream.Session());
    FrameWriter frames;  // Counts what comes whole out of the packets.
    Check(pTrack->AddExternalRenderer(&frames, nullptr), "watch the track");
    const Finally removeFrames([&] { pTrack->RemoveExternalRenderer(&frames); });
    Reception received;
    // A reference, so it shows the figures that are assigned to `received` later.
    const KroTransportStatistics& traffic = received.traffic;
    FramesArrived arrived;
    std::optional<std::string> foreign;
    {
        // The inner block takes the renderer off the track and then lets go of it before its file
        // is renamed below.
        const Ref<IKroMediaFileRenderer> pRenderer = CreateFileRenderer(engine, arguments.file);
        Check(pTrack->AddExternalRenderer(pRenderer.get(), nullptr), "record the track");
        const Finally remove([&] { pTrack->RemoveExternalRenderer(pRenderer.get()); });
        stream.Start(*pTrack);
        foreign = WaitForVideo(engine, stream, AnnounceListening(stream, arguments), "decoded");
        received = Received(stream);
        arrived = CountFramesArrived(*pTrack);
        // Only after this is frames.uFrames read, as it is a plain integer that the track's calls
        // increment.
        stream.Stop();
    }
    const std::vector<Viewer::Size> sizes = viewer.Sizes();
    // Done before the early returns, so that `output` knows of the files of each size on the
    // failing paths too.
    for (const Viewer::Size& size : sizes) {
        output.Created(SizedName(arguments.file, size));
    }
    if (foreign) {
        return output.Finish({traffic, false, *foreign});
    }
    if (sizes.empty()) {
        return output.Finish(
            {traffic, false, WhyNothingWasWritten(traffic, arrived, frames.uFrames, "picture") + received.aside});
    }
    // The first size goes to the file that was named.
    std::filesystem::rename(SizedName(arguments.file, sizes[0]), arguments.file);
    // Follows the rename above: with 640x360 first and 320x180 second, "out.yuv" holds the former
    // and "out_320x180.yuv" the latter.
    const auto file = [&](size_t i) { return i == 0 ? arguments.file : SizedName(arguments.file, sizes[i]); };
    return output.Finish({traffic, true, "wrote " + viewer.Summary(file) + received.aside});
}
