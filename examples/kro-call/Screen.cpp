// A shared display.
#include "Media.h"
#include "Viewer.h"
#include "kro/KroLocalScreenShareTrack.h"
#include "kro/KroScreenSource.h"

/// What a screen-share track captures unless told otherwise.
constexpr int32_t kScreenFps = 5;

Report CallWithScreen(const Engine& caller, const Engine& callee) {
    Ref<IKroScreenSourceEnumerator> pDisplays;
    Ref<IKroScreenSource> pDisplay;
    Check(caller->CreateScreenSourceEnumerator(Out(pDisplays), KroScreenSourceType_Desktop, false), "list displays");
    // Takes the first display listed; there is no choice of another.
    Check(pDisplays->GetSource(0, Out(pDisplay)), "find a display");

    Ref<IKroLocalScreenShareTrack> pScreen;
    Check(caller->CreateLocalScreenShareTrack(Out(pScreen)), "create a screen-share track");
    Check(pScreen->AddScreenSource(pDisplay.get()), "share the display");

    Ref<IKroRemoteVideoTrack> pRemote;
    Check(callee->CreateRemoteScreenShareTrack(Out(pRemote)), "create a remote screen-share track");

    // At 5 pictures a second the sender's pacer has 200 ms for each picture and spreads its
    // packets over the first 150 ms.
    Loopback call(caller, callee, KroSessionType_ScreenShare, kScreenFps);
    // Declared after the call, so it is destroyed before the receiver's session that it was given.
    const Viewer viewer(*pRemote, call.receiver.Session());
    // One rendered picture makes the call good; with none it runs until Run loses patience.
    Report report = call.Run(*pScreen, *pRemote, [&] { return viewer.Pictures() > 0; });
    report.text = "rendered " + viewer.Summary();
    return report;
}
