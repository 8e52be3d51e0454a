// Pictures that the library encodes and decodes: from the camera, from an I420 file, and into one.
#include <filesystem>
#include <fstream>

#include "Media.h"
#include "MediaFiles.h"
#include "Viewer.h"
#include "kro/KroLocalVideoTrack.h"

namespace {

/// The file renderer writes "out.yuv" as "out_640x360.yuv". This gives the file the name that the user asked for.
void DropSizeFromName(const std::filesystem::path& wanted, const std::string& size) {
    std::filesystem::path written = wanted;
    written.replace_filename(wanted.stem().string() + "_" + size);
    written += wanted.has_extension() ? wanted.extension() : ".yuv";
    std::filesystem::rename(written, wanted);
}

}  // namespace

Report CallWithCamera(const Engine& caller, const Engine& callee) {
    Ref<IKroLocalVideoTrack> pCamera;
    KroVideoQuality quality{KroVideoQuality_180P};
    Check(caller->CreateLocalVideoTrack(Out(pCamera)), "create a camera track");
    Check(pCamera->SetOption(KroTrackOption_VideoQuality, &quality, sizeof(quality)), "set the picture size");

    Ref<IKroRemoteVideoTrack> pRemote;
    Check(callee->CreateRemoteVideoTrack(Out(pRemote)), "create a remote video track");

    Loopback call(caller, callee, KroSessionType_Video);
    const Viewer viewer(*pRemote, call.receiver.Session());
    Report report = call.Run(*pCamera, *pRemote, [&] { return viewer.Pictures() > 0; });
    report.text = "rendered " + viewer.Summary();
    return report;
}

Report SendYuv(const Engine& engine, const Arguments& arguments) {
    const KroVideoRawFormat format{KroI420, arguments.iWidth, arguments.iHeight, static_cast<float>(arguments.iFps)};
    if (std::filesystem::file_size(arguments.file) < static_cast<uintmax_t>(format.iWidth * format.iHeight * 3 / 2)) {
        throw std::runtime_error(arguments.file + " is shorter than one picture");
    }
    FilePlayer player(engine, arguments.file);
    player.Configure(KroMediaFileConfig_VideoRawFormat, format);

    Ref<IKroLocalVideoExternalTrack> pTrack;
    Check(engine->CreateLocalVideoExternalTrack(Out(pTrack), Kro_SourceType_Unspecified), "create a video track");

    Stream stream(engine, KroSessionType_Video, {}, arguments.address);
    stream.Start(*pTrack);
    player.PlayInto(*pTrack, KroMediaType_MainVideo);
    return FinishSending(stream, arguments);
}

Report ReceiveYuv(const Engine& engine, const Arguments& arguments) {
    Stream stream(engine, KroSessionType_Video, arguments.address);
    if (!std::ofstream(arguments.file) || !std::filesystem::is_regular_file(arguments.file)) {
        throw std::runtime_error("cannot write " + arguments.file);
    }
    Ref<IKroRemoteVideoTrack> pTrack;
    Check(engine->CreateRemoteVideoTrack(Out(pTrack)), "create a remote video track");
    const Viewer viewer(*pTrack, stream.Session());
    KroTransportStatistics traffic{};
    {
        const Ref<IKroMediaFileRenderer> pRenderer = CreateFileRenderer(engine, arguments.file);
        Check(pTrack->AddExternalRenderer(pRenderer.get(), nullptr), "record the track");
        const Finally remove([&] { pTrack->RemoveExternalRenderer(pRenderer.get()); });
        stream.Start(*pTrack);
        WaitUntil(AnnounceListening(stream, arguments));
        traffic = stream.Statistics().receive;
        stream.Stop();
    }
    if (viewer.Pictures() == 0) {
        return {traffic, false, traffic.uPackets > 0 ? "no picture could be decoded; try --h264" : "no video arrived"};
    }
    DropSizeFromName(arguments.file, viewer.Size());
    return {traffic, true, "wrote " + viewer.Summary() + " to " + arguments.file};
}
