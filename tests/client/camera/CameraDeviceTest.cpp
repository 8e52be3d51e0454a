/*
 * Checks the camera devices, their list and their change notifiers as the host sees them, with
 * daxControl deciding which cameras the video engine has. A test sets or plugs cameras and then
 * asks a list or a device about them; a list keeps what it has read, so a later state needs a new
 * one. CYqProbe forces failures of single engine calls, and TraceRecorder shows what went to the
 * log. Notifiers carry changes to their observers without going through a list.
 */
#include "backends/util/YqProbe.h"
#include "kro/KroCameraDevice.h"
#include "support/Cameras.h"
#include "support/Recorder.h"
#include "support/TraceRecorder.h"

namespace kro::test {
namespace {

using daxControl::MakeCamera;
using CameraDevice = CameraTest;

// MakeCamera gives an ordinary camera; this changes its kind alone, to bring in phones and the
// various transport types.
daxControl::Camera CameraOfKind(uint32_t uNumber, uint32_t eKind) {
    daxControl::Camera camera = MakeCamera(uNumber);
    camera.eKind = eKind;
    return camera;
}

TEST_F(CameraDevice, TheListSkipsPhonesAndIsReadOnce) {
    daxControl::SetCameras({CameraOfKind(0, tolan::CapDeviceKind_IOS), MakeCamera(1)});
    const auto pList = NewCameraList();
    int32_t iCount = 0;
    RefPtr<IKroMediaDevice> pDevice;
    EXPECT_OK(pList->GetDevice(0, pDevice.Receive()));
    EXPECT_EQ(UniqueName(pDevice), CameraName(1));

    daxControl::PlugCamera(MakeCamera(2));
    // The old list has left out the phone and still counts one camera after the plug, while
    // CameraAt finds camera 2 at index 1 of a new list. For the old list, index 1 is past the end.
    EXPECT_OK(pList->GetDeviceNumber(&iCount));
    EXPECT_EQ(iCount, 1);
    EXPECT_EQ(UniqueName(CameraAt(1)), CameraName(2));

    EXPECT_EQ(pList->GetDevice(1, pDevice.Receive()), KRO_E_FAIL);
    EXPECT_EQ(pList->GetDevice(-1, pDevice.Receive()), KRO_E_FAIL);
    EXPECT_EQ(pList->GetDevice(0, nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pList->GetDeviceNumber(nullptr), KRO_E_INVALIDARG);

    daxControl::SetCameras({});
    // Having no camera is a valid answer, not an error.
    EXPECT_OK(NewCameraList()->GetDeviceNumber(&iCount));
    EXPECT_EQ(iCount, 0);
}

TEST_F(CameraDevice, FailuresOfTheVideoEngineReachTheHost) {
    CYqProbe probe;
    int32_t iCount = -1;
    probe.Force("CameraEnumerator::Next", KRO_S_OK, 1);  // Success without a camera.
    EXPECT_EQ(NewCameraList()->GetDeviceNumber(&iCount), KRO_E_FAIL);
    EXPECT_EQ(iCount, -1);

    probe.Force("TolanDaxCreateEnumVideoCapDevice", KRO_E_CAMERA_NO_AUTH);
    probe.Force("TolanDaxCreateVideoCapDevicesNotifier", KRO_E_CAMERA_NO_AUTH);
    IKroMediaDeviceEnumerator* pList = nullptr;
    IKroMediaDeviceNotifier* pNotifier = nullptr;
    constexpr auto kVideo = KroMediaType_MainVideo;
    // The enumerator passes the missing permission on, whereas the notifier reports a general
    // failure for the same cause. Playback gets KRO_E_NOTIMPL even while both engine calls are set
    // to fail, so it is decided without them.
    EXPECT_EQ(m_pEngine->CreateMediaDeviceEnumerator(kVideo, KroDeviceInOutType_Capture, &pList), KRO_E_CAMERA_NO_AUTH);
    EXPECT_EQ(m_pEngine->CreateMediaDevicesNotifier(kVideo, KroDeviceInOutType_Capture, &pNotifier), KRO_E_FAIL);
    EXPECT_EQ(m_pEngine->CreateMediaDeviceEnumerator(kVideo, KroDeviceInOutType_Playback, &pList), KRO_E_NOTIMPL);
    EXPECT_EQ(m_pEngine->CreateMediaDevicesNotifier(kVideo, KroDeviceInOutType_Playback, &pNotifier), KRO_E_NOTIMPL);
    EXPECT_TRUE(!pList && !pNotifier);
}

TEST_F(CameraDevice, NamesAreCheckedAndLoggedThinlyAndMasked) {
    const auto pDevice = CameraAt(0);
    const TraceRecorder trace;
    char name[64];
    for (int i = 0; i < 40; ++i) {
        // Takes the room in and gives the length of the name out. Unless it is set again in each
        // round, the room would shrink to the 16 characters of the name.
        int32_t iLength = sizeof(name);
        ASSERT_OK(pDevice->GetFriendlyName(name, &iLength));
        ASSERT_EQ(std::string(name, static_cast<size_t>(iLength)), "Virtual Camera 0");
    }
    // 40 reads leave 2 lines in the log, and the name appears in neither.
    EXPECT_EQ(trace.Count("FriendName is"), 2U);
    EXPECT_FALSE(trace.Has("Virtual Camera 0"));

    int32_t iTooShort = 4;
    EXPECT_EQ(pDevice->GetUniqueName(name, &iTooShort), KRO_E_FAIL);
    EXPECT_EQ(pDevice->GetUniqueName(name, nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pDevice->GetFriendlyName(nullptr, &iTooShort), KRO_E_INVALIDARG);
}

TEST_F(CameraDevice, CapabilitiesNeedAFittingHolder) {
    const auto pDevice = CameraAt(0);
    KroVideoCapability capability{};
    KroDeviceCapability holder{KroMediaType_MainVideo, sizeof(capability), &capability};
    // Each entry has one part wrong: the media type, a size of 24 where 20 fits, or the data
    // pointer. The first one spells out its type because the element type of the list is deduced
    // from it.
    for (KroDeviceCapability bad : {KroDeviceCapability{KroMediaType_MainAudio, 20, &capability},
                                    {KroMediaType_MainVideo, 24, &capability},
                                    {KroMediaType_MainVideo, 20, nullptr}}) {
        EXPECT_EQ(pDevice->GetCapabilities(0, &bad), KRO_E_INVALIDARG);
    }
    // A negative index is an invalid argument, but one past the end, 6 here, is a failure. Neither
    // touches the capability, whose width stays 0.
    EXPECT_EQ(pDevice->GetCapabilities(-1, &holder), KRO_E_INVALIDARG);
    EXPECT_EQ(pDevice->GetCapabilities(6, &holder), KRO_E_FAIL);
    EXPECT_EQ(capability.width, 0U);

    EXPECT_OK(pDevice->GetCapabilities(2, &holder));
    EXPECT_EQ(std::tuple(capability.type, capability.width, capability.height, capability.min_fps, capability.max_fps),
              std::tuple(KroI420, 640U, 360U, 5.0F, 30.0F));
}

TEST_F(CameraDevice, CamerasAreComparedByUniqueName) {
    SetCamerasAt({0, 0});
    const auto pDevice = CameraAt(0);
    EXPECT_OK(pDevice->IsSameDevice(CameraAt(0).Get()));
    EXPECT_NE(pDevice->IsSameDevice(CameraAt(1).Get()), KRO_S_OK);
    EXPECT_EQ(pDevice->IsSameDevice(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pDevice->IsSameDevice(CameraName(0).c_str(), 0), KRO_E_FAIL);

    CYqProbe probe;
    // With names unreadable, a device still equals itself, as the object alone settles that. A
    // second object for the same camera needs the name and fails.
    probe.Force("Camera::GetUniqueName", KRO_E_NOTREADY);
    EXPECT_OK(pDevice->IsSameDevice(pDevice.Get()));
    EXPECT_EQ(pDevice->IsSameDevice(CameraAt(0).Get()), KRO_E_FAIL);
}

TEST_F(CameraDevice, TellsWhatTheEngineKnowsOfIt) {
    // Kinds 0 and 3 keep their number as the transport type, while 4 becomes 18 and 5 becomes 19.
    for (const auto& kindAndType : {std::pair(0U, 0U), {3U, 3U}, {4U, 18U}, {5U, 19U}}) {
        daxControl::SetCameras({CameraOfKind(0, kindAndType.first)});
        auto eType = KroDeviceTransType_USB;
        EXPECT_OK(CameraAt(0)->GetDeviceTransType(&eType));
        EXPECT_EQ(eType, kindAndType.second);
    }

    daxControl::Camera described = MakeCamera(0);
    described.position = KroCameraPosition_Back;
    described.uType = 7;
    described.bSuspended = true;
    daxControl::Camera silent = MakeCamera(1);
    // Without a position the camera itself is still found, but the query for it ends with
    // KRO_E_NOTAVAILABLE.
    silent.position.reset();
    daxControl::SetCameras({described, silent});

    uint32_t uPosition = 0;
    uint32_t uType = 0;
    bool bSuspended = false;
    EXPECT_OK(Query<IKroVideoCapDevicePosition>(CameraAt(0))->GetPosition(&uPosition));
    EXPECT_OK(Query<IKroVideoCapDeviceType>(CameraAt(0))->GetType(&uType));
    EXPECT_OK(Query<IKroMediaDeviceSuspended>(CameraAt(0))->GetSuspended(&bSuspended));
    EXPECT_EQ(std::tuple(uPosition, uType, bSuspended), std::tuple(1U, 7U, true));
    EXPECT_OK(Query<IKroMediaDeviceProperty>(CameraAt(0))->PropertyOperation1());
    EXPECT_EQ(Query<IKroVideoCapDeviceType>(CameraAt(0))->GetType(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(Query<IKroVideoCapDevicePosition>(CameraAt(1))->GetPosition(&uPosition), KRO_E_NOTAVAILABLE);
}

// The handle name is cut out of the unique name. In the first case the prefix before usb and the
// part from #{ on are dropped, each # left becomes a backslash and letters become capitals, which
// gives USB\A\B with its 7 characters. A name that lacks the #{ part, or has it before the prefix,
// is logged as an error. The id is 99999999 in all five cases, and the outputs are filled even
// where the result is KRO_E_INVALIDARG.
TEST_F(CameraDevice, TheOccupyingProcessIsAlwaysUnknown) {
    const struct {
        std::string_view uniqueName;
        int32_t iRoom;
        KroResult result;
        const char* pProcess;
        const char* pLogged;
    } cases[] = {
        {R"(\\?\usb#a#b#{x})", 8, KRO_E_INVALIDARG, "unknown", R"(HandleName is USB\A\B; Len is 7)"},
        {R"(\\?\usb#a#b#{x})", 4, KRO_E_INVALIDARG, "unk", "thread error,fail"},
        {R"(\\?\usb#a#b)", 1, KRO_S_OK, "", "UniqueName error"},
        {R"(#{x}\\?\usb)", 8, KRO_S_OK, "unknown", "UniqueName error"},
        {std::string_view(R"(\\?\usb#{x})", 8), 8, KRO_S_OK, "unknown", "ProcessName isunknown"},
    };
    const auto pDevice = CameraAt(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uniqueName);
        const TraceRecorder trace;
        // Filled with x so that a missing terminator would show. The word unknown needs 7
        // characters and a terminator, a room of 8; a room of 4 cuts it to unk, and a room of 1
        // holds the terminator alone.
        std::vector<char> process(static_cast<size_t>(c.iRoom), 'x');
        uint32_t uId = 0;
        int32_t iLength = c.iRoom;
        // Data and size go in separately: the last view ends after 8 characters, at the #, though
        // its literal goes on.
        EXPECT_EQ(pDevice->IsOccupiedByProcess(c.uniqueName.data(), static_cast<int32_t>(c.uniqueName.size()), 1, &uId,
                                               process.data(), &iLength),
                  c.result);
        EXPECT_EQ(uId, 99999999U);
        EXPECT_STREQ(process.data(), c.pProcess);
        // The length that comes back leaves out the terminator.
        EXPECT_EQ(static_cast<size_t>(iLength), strlen(c.pProcess));
        EXPECT_TRUE(trace.Has(c.pLogged));
    }
}

TEST_F(CameraDevice, TheOccupancyProbeRefusesBadArguments) {
    const auto pDevice = CameraAt(0);
    uint32_t uId = 0;
    char name[8];
    int32_t iRoom = sizeof(name);
    int32_t iNoRoom = 0;
    // Each call has one bad argument; the third argument is refused at 0 and at 3. The list makes
    // all the calls before the loop starts, and none of them writes the id.
    for (const KroResult result : {pDevice->IsOccupiedByProcess(nullptr, 1, 1, &uId, name, &iRoom),
                                   pDevice->IsOccupiedByProcess("x", 0, 1, &uId, name, &iRoom),
                                   pDevice->IsOccupiedByProcess("x", 1, 0, &uId, name, &iRoom),
                                   pDevice->IsOccupiedByProcess("x", 1, 3, &uId, name, &iRoom),
                                   pDevice->IsOccupiedByProcess("x", 1, 2, nullptr, name, &iRoom),
                                   pDevice->IsOccupiedByProcess("x", 1, 2, &uId, nullptr, &iRoom),
                                   pDevice->IsOccupiedByProcess("x", 1, 2, &uId, name, nullptr),
                                   pDevice->IsOccupiedByProcess("x", 1, 2, &uId, name, &iNoRoom)}) {
        EXPECT_EQ(result, KRO_E_INVALIDARG);
    }
    EXPECT_EQ(uId, 0U);
}

using Change = std::pair<KroDeviceEventType, std::string>;

struct ChangeRecorder : IKroMediaDeviceObserver, Recorder<Change> {
    KroResult OnDeviceChanged(IKroMediaDeviceNotifier*, const KroDeviceChangeEvent* pEvent) override {
        // The name is copied by its length into a string, so it stays good after the callback.
        Add({pEvent->eType, std::string(pEvent->szUniqueName, static_cast<size_t>(pEvent->iLen))});
        return KRO_S_OK;
    }
};

TEST_F(CameraDevice, EachNotifierReportsChangesExceptArrivingPhonesAndStrangers) {
    ChangeRecorder changes[2];
    RefPtr<IKroMediaDeviceNotifier> notifiers[2];
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_OK(m_pEngine->CreateMediaDevicesNotifier(KroMediaType_MainVideo, KroDeviceInOutType_Capture,
                                                        notifiers[i].Receive()));
        EXPECT_OK(notifiers[i]->AddObserver(&changes[i]));
    }
    // Both forms of AddObserver work on the same observers, so the second one finds the observer
    // already there.
    EXPECT_EQ(notifiers[0]->AddObserver(KROIID_IKroMediaDeviceObserver, &changes[0]), KRO_E_ALREADYEXIST);

    // Neither this nor the next is reported: an arriving phone, and an addition under a name that
    // no camera has.
    daxControl::PlugCamera(CameraOfKind(2, tolan::CapDeviceKind_IOS));
    daxControl::RaiseCameraNotify("stranger", tolan::CameraNotify_Added);
    daxControl::PlugCamera(MakeCamera(1));
    // Releasing a notifier ends its reports, so the second recorder hears of the addition but not
    // of the removal.
    notifiers[1].Reset();
    daxControl::UnplugCamera(CameraName(1));
    // These types are passed on although no camera is called x. 2 and 3 have events of their own,
    // while 7 goes under Other.
    for (const int32_t iType : {2, 3, 7}) {
        daxControl::RaiseCameraNotify("x", iType);
    }
    EXPECT_EQ(changes[0].Take(), (std::vector<Change>{{KroDeviceEvent_Added, CameraName(1)},
                                                      {KroDeviceEvent_Removed, CameraName(1)},
                                                      {KroDeviceEvent_CameraNotify2, "x"},
                                                      {KroDeviceEvent_CameraNotify3, "x"},
                                                      {KroDeviceEvent_CameraOther, "x"}}));
    EXPECT_EQ(changes[1].Take(), (std::vector<Change>{{KroDeviceEvent_Added, CameraName(1)}}));
}

TEST_F(CameraDevice, AnObserverMayReleaseItsNotifier) {
    struct Releaser : IKroMediaDeviceObserver {
        KroResult OnDeviceChanged(IKroMediaDeviceNotifier*, const KroDeviceChangeEvent*) override {
            // Drops the last reference while the notifier is still going through its observers.
            // The notifier has to get through the rest of that call, and it must skip the
            // observers after this one, which the recorder added second verifies.
            pNotifier.Reset();
            return KRO_S_OK;
        }
        RefPtr<IKroMediaDeviceNotifier> pNotifier;
    } releaser;
    ChangeRecorder later;
    ASSERT_OK(m_pEngine->CreateMediaDevicesNotifier(KroMediaType_MainVideo, KroDeviceInOutType_Capture,
                                                    releaser.pNotifier.Receive()));
    ASSERT_OK(releaser.pNotifier->AddObserver(&releaser));
    ASSERT_OK(releaser.pNotifier->AddObserver(&later));
    daxControl::PlugCamera(MakeCamera(1));
    EXPECT_FALSE(releaser.pNotifier);
    EXPECT_EQ(later.Count(), 0U);
}

}  // namespace
}  // namespace kro::test
