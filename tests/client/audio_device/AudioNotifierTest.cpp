// The notifiers of device changes and of the audio engine's status.
#include <future>

#include "AudioDeviceFixture.h"
#include "kro/KroAudioEngineStatus.h"
#include "kro/KroAudioVolume.h"
#include "platform/util/YqThread.h"

namespace kro::test {
namespace {

using namespace zubControl;

/// Keeps "type name thread" for each event.
struct DeviceObserver : IKroMediaDeviceObserver {
    // The name comes with its length, so it is copied by iLen and not up to a terminator. An event
    // without a name is kept as "null", for example "3 null audio-events".
    KroResult OnDeviceChanged(IKroMediaDeviceNotifier*, const KroDeviceChangeEvent* pEvent) override {
        const std::string name =
            pEvent->szUniqueName ? std::string(pEvent->szUniqueName, static_cast<size_t>(pEvent->iLen)) : "null";
        events.Add(std::to_string(pEvent->eType) + " " + name + " " + yqControl::CurrentThreadName());
        return KRO_S_OK;
    }

    // Waits for the posted events before it empties the list. Without the wait, an event still
    // queued for thread 0 would be missing here and turn up in a later Take.
    Lines Take() {
        yqControl::Settle();
        return events.Take();
    }

    Recorder<std::string> events;
};

// Takes the utility threads down for the length of a scope. As a local of a test body it brings
// them back before the fixture's destructor calls Uninit.
struct WithoutThread0 {
    WithoutThread0() { YqUtilCleanup(); }
    ~WithoutThread0() { YqUtilInit(); }
};

class DeviceNotifierTest : public AudioDeviceFixture {
protected:
    // Runs before m_in and m_out are destroyed, so the notifiers are shut down while their
    // observers still exist.
    ~DeviceNotifierTest() override { m_pEngine->Uninit(); }

    // The result is not checked here, so that a test can ask for a direction that has no notifier
    // and receive null.
    RefPtr<IKroMediaDeviceNotifier> Notifier(KroDeviceInOutType eType) {
        RefPtr<IKroMediaDeviceNotifier> pNotifier;
        m_pEngine->CreateMediaDevicesNotifier(KroMediaType_MainAudio, eType, pNotifier.Receive());
        return pNotifier;
    }

    // Registers through both overloads of AddObserver. The references from Notifier end with each
    // statement, so the engine has to keep the notifiers alive for the observers to hear anything.
    void SetUp() override {
        ASSERT_OK(Notifier(kIn)->AddObserver(&m_in));
        ASSERT_OK(Notifier(kOut)->AddObserver(KROIID_IKroMediaDeviceObserver, &m_out));
    }

    DeviceObserver m_in;
    DeviceObserver m_out;
};

TEST_F(DeviceNotifierTest, ReportsChangesOfItsOwnDirectionOnThread0) {
    const AudioDeviceDescriptor device = MakeDevice(ZubFlow_Capture, "mic", "Microphone");
    PlugDevice(device);
    UnplugDevice("mic");
    // The changes 2 and 3 arrive as event types 7 and 8, after 0 for the plugging and 1 for the
    // unplugging. A change without a device is dropped.
    RaiseOnDeviceSinks([&](auto& sink) {
        sink.OnDeviceChange(&device, 2);
        sink.OnDeviceChange(&device, 3);
        sink.OnDeviceChange(nullptr, 0);
    });
    PlugDevice(MakeDevice(ZubFlow_Playback, "box", "Speaker"));
    EXPECT_EQ(m_in.Take(), (Lines{"0 mic thread-0", "1 mic thread-0", "7 mic thread-0", "8 mic thread-0"}));
    EXPECT_EQ(m_out.Take(), Lines{"0 box thread-0"});
    // KroDeviceShare names neither direction, so there is no notifier for it.
    EXPECT_EQ(Notifier(KroDeviceShare), nullptr);
}

TEST_F(DeviceNotifierTest, AnnouncesADefaultOnlyWhenItDiffersFromTheLastOne) {
    // Makes the notifiers look at the default devices again. The first look announces them as type
    // 2; the second finds nothing new and stays silent.
    const auto recheck = [] { RaiseOnDeviceSinks([](auto& sink) { sink.OnDeviceNotify(0); }); };
    recheck();
    recheck();
    EXPECT_EQ(m_in.Take(), Lines{"2 virtual:built-in:microphone thread-0"});
    EXPECT_EQ(m_out.Take(), Lines{"2 virtual:built-in:speaker thread-0"});

    SetDefaultDevice(kBluetoothMicrophone, true);
    SetDefaultDevice(kBuiltInSpeaker, false);
    RaiseOnDeviceSinks([](auto& sink) { sink.OnDefaultDeviceChange(102); });
    EXPECT_EQ(m_in.Take(), Lines{"2 virtual:bluetooth:microphone thread-0"});
    // The built-in speaker was already announced as type 2, but it is new as the default set with
    // false, which is type 9. The two kinds are remembered separately, so one does not silence the
    // other.
    EXPECT_EQ(m_out.Take(), Lines{"9 virtual:built-in:speaker thread-0"});
}

TEST_F(DeviceNotifierTest, OnlyServiceNoticesArriveWithoutThread0) {
    const auto pNotifier = Notifier(kIn);
    // Taken while pNotifier holds its own reference. The same count at the end shows that events
    // which could not be posted left no reference behind.
    const uint32_t uReferences = pNotifier->GetReference();
    const WithoutThread0 without;
    PlugDevice(MakeDevice(ZubFlow_Capture, "mic", "Microphone"));
    RaiseOnDeviceSinks([](auto& sink) {
        // Two of the four kinds get through, as types 3 and 4 without a name. They are delivered
        // directly on the thread that raised them, whereas the plugged device and the recheck of
        // the default need thread 0 and are lost.
        for (uint32_t uKind = 0; uKind < 4; ++uKind) {
            sink.OnDeviceNotify(uKind);
        }
    });
    EXPECT_EQ(m_in.Take(), (Lines{"3 null audio-events", "4 null audio-events"}));
    EXPECT_EQ(pNotifier->GetReference(), uReferences);
}

TEST_F(DeviceNotifierTest, AnEventThatWaitsDuringUninitReachesNobodyAndGivesItsReferenceBack) {
    const auto pNotifier = Notifier(kIn);
    std::promise<void> go;
    // Blocks thread 0 so that the event of the unplugging has to queue behind this one. Uninit
    // then runs with the event still waiting, and go.set_value() lets the queue continue. The
    // future is shared because the posted function may have to be copied.
    PostInvokeEvent(GetThread(0), [gate = go.get_future().share()] { gate.wait(); });
    UnplugDevice(kBuiltInMicrophone);
    m_pEngine->Uninit();
    go.set_value();
    EXPECT_EQ(m_in.Take(), Lines{});
    // The one reference left is pNotifier. A waiting event that kept its own would make this 2.
    EXPECT_EQ(pNotifier->GetReference(), 1u);
    EXPECT_EQ(pNotifier->AddObserver(&m_in), KRO_E_NOTFOUND);
    // The return value is the number of sinks reached, so after Uninit none is registered any
    // more.
    EXPECT_EQ(RaiseOnDeviceSinks([](auto&) {}), 0u);
    EXPECT_EQ(EnumeratorReferences(), 0u);
}

class StatusNotifierTest : public AudioDeviceFixture, public IKroAudioEngineStatusObserver {
protected:
    struct Error {
        KroAudioDeviceErrorInfo info;
        KroAudioDeviceErrorDevice device;
        std::string thread;
    };
    struct Event {
        uint32_t uType;
        std::string data;
        std::string thread;
    };

    // m_pNotifier is initialised before this body runs, so the observer can be added here. The
    // destructor removes it again before the recorders that the callbacks write to are destroyed.
    StatusNotifierTest() { EXPECT_OK(m_pNotifier->AddObserver(this)); }
    ~StatusNotifierTest() override { m_pNotifier->RemoveObserver(this); }

    // Copies both structures, since the tests look at them after the callback has returned.
    KroResult OnDeviceErrorNotification(const KroAudioDeviceErrorInfo* pInfo,
                                        const KroAudioDeviceErrorDevice* pDevice) override {
        m_errors.Add({*pInfo, *pDevice, yqControl::CurrentThreadName()});
        return KRO_S_OK;
    }
    // The data is taken by length, because it may be a binary structure with zero bytes in it, as
    // for a device status.
    KroResult OnAudioEngineEvent(uint32_t uType, void* pData, uint32_t uLength) override {
        m_events.Add({uType, std::string(static_cast<char*>(pData), uLength), yqControl::CurrentThreadName()});
        return KRO_S_OK;
    }
    // Puts both arguments into the answer, so that the caller can tell them apart: type 1 and
    // thread 5 give 105.
    KroResult OnAudioConfigData(uint32_t uType, void*, uint32_t* pLength, uint32_t uThreadId) override {
        *pLength = uType * 100 + uThreadId;
        return KRO_S_OK;
    }

    // Expects exactly one engine sink for the call, then waits, so that events posted to thread 0
    // have arrived when it returns.
    static void Raise(const std::function<void(IZubAudioEngineSink&)>& raise) {
        EXPECT_EQ(RaiseOnEngineSinks(kCallId, raise), 1u);
        yqControl::Settle();
    }

    const RefPtr<IKroAudioEngineStatusNotifier> m_pNotifier = Create(&IKroMediaEngine::CreateAudioEngineStatusNotifier);
    AudioDeviceDescriptor m_device = GetDevice(kUsbSpeaker);
    Recorder<Error> m_errors;
    Recorder<Event> m_events;
};

TEST_F(StatusNotifierTest, RemapsDeviceErrorsByDirection) {
    // The same code can map differently by flow: 0x46014149 becomes 0x46014103 for flow 0 and
    // 0x46014104 for flow 1. Flow 6 is reported as 2 and flow 3 as -1. The raw code 77 is normally
    // kept, but 0x46014193 and 0x46014162 replace it, and 0x4601910A passes through unmapped.
    const struct {
        int32_t iFlow;
        uint32_t uCode;
        int32_t iFlowType;
        uint32_t uErrorCode;
        uint32_t uRawCode;
    } cases[] = {
        {0, 0x46014149, 0, 0x46014103, 77},         {1, 0x46014149, 1, 0x46014104, 77},
        {6, 0x46014149, 2, 0x46014103, 77},         {0, 0x46014167, 0, 0x46014118, 77},
        {1, 0x46014167, 1, 0x46014117, 77},         {1, 0x46014193, 1, 0x4601411C, 0x46014109},
        {0, 0x46014162, 0, 0x46014119, 0x46014105}, {1, 0x46014189, 1, 0x46054104, 77},
        {3, 0x46019113, -1, 0x46014210, 77},        {0, 0x4601910A, 0, 0x4601910A, 77},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        m_device.flow = row.iFlow;
        Raise([&](auto& sink) { sink.OnDeviceErrNotification(&m_device, row.uCode, 77, 1001); });
        const Error error = m_errors.Take().at(0);
        EXPECT_EQ(error.info.iFlowType, row.iFlowType);
        EXPECT_EQ(error.info.uErrorCode, row.uErrorCode);
        // The code as it was raised survives the remapping in this field.
        EXPECT_EQ(error.info.uSubErrorCode, row.uCode);
        EXPECT_EQ(error.info.uRawErrorCode, row.uRawCode);
        EXPECT_EQ(error.device.uRawErrorCode, row.uRawCode);
        EXPECT_EQ(error.device.uDeviceType, 3u);
        EXPECT_EQ(error.thread, "audio-events");
    }
}

TEST_F(StatusNotifierTest, PostsErrorsAndStatusesWithACopyOfTheDevice) {
    // This length is far beyond any the observer is given: the device name is reported with a
    // length of 1024.
    m_device.dwCoreIDLen = 70000;
    Raise([&](auto& sink) {
        sink.OnDeviceErrNotification(&m_device, 1, 2, 3);
        sink.OnError(0x46014163, "denied", 0, &m_device);
        sink.PostDeviceStatusNotification(&m_device, 42, 9);
        // Clears the device while the posted error and status may still be waiting, so they must
        // have copied it when they were raised. The three calls after this one have no device and
        // produce nothing.
        m_device = {};
        sink.OnDeviceErrNotification(nullptr, 1, 2, 3);
        sink.OnError(1, nullptr, 0, nullptr);
        sink.PostDeviceStatusNotification(nullptr, 1, 1);
    });
    const auto errors = m_errors.Take();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].device.uDeviceNameLength, 1024u);
    // The second error comes from OnError, which posts to thread 0 and maps 0x46014163 to
    // 0x46014106. OnDeviceErrNotification delivers on the raising thread instead.
    const auto& [info, device, thread] = errors[1];
    EXPECT_EQ(std::tuple(info.uErrorCode, info.uRawErrorCode, info.uExtraCode),
              std::tuple(0x46014106u, 0u, 0xFFFFFFFFu));
    EXPECT_EQ(std::tuple(device.uDeviceType, device.iFlow, device.uDeviceId), std::tuple(1u, 1, 1u));
    EXPECT_EQ(device.szDeviceName, kUsbSpeaker);
    EXPECT_EQ(thread, "thread-0");

    const auto events = m_events.Take();
    ASSERT_EQ(events.size(), 1u);
    KroAudioDeviceStatusInfo status;
    ASSERT_EQ(events[0].data.size(), sizeof(status));
    events[0].data.copy(reinterpret_cast<char*>(&status), sizeof(status));
    EXPECT_EQ(std::tuple(events[0].uType, status.uReason, status.uDeviceNameLength), std::tuple(42u, 9u, 1024u));
    EXPECT_EQ(status.szDeviceName, kUsbSpeaker);
    EXPECT_EQ(events[0].thread, "thread-0");

    const WithoutThread0 without;
    // Without thread 0 an OnError is not lost but delivered on the thread that raised it.
    Raise([&](auto& sink) { sink.OnError(1, "", 0, &m_device); });
    EXPECT_EQ(m_errors.Take().at(0).thread, "audio-events");
}

TEST_F(StatusNotifierTest, HearsOfAnUnreadableVolumeOnceTheControllerIsAskedForAgain) {
    for (const auto& [eType, uCode] : {std::pair{kIn, 0x46014141u}, {kOut, 0x46014142u}}) {
        const auto pVolume = Create(&IKroMediaEngine::CreateAudioVolumeController, eType);
        // The failure stays in force, so both reads of the volume below fail. The first only
        // returns KroAudioVolume_Failed; after the controller has been requested a second time,
        // which yields the same object, the next one also reaches the observer.
        m_probe.Force("GetVolume", ZUB_E_FAIL);
        EXPECT_EQ(pVolume->GetVolume(KroVolumeControlType_Direction), KroAudioVolume_Failed);
        EXPECT_EQ(m_errors.Count(), 0u);
        EXPECT_EQ(Create(&IKroMediaEngine::CreateAudioVolumeController, eType), pVolume);
        pVolume->GetVolume(KroVolumeControlType_Direction);
        const Error error = m_errors.Take().at(0);
        EXPECT_EQ(error.info.uErrorCode, uCode);
        EXPECT_EQ(error.device.szDeviceName, eType == kIn ? kBuiltInMicrophone : kBuiltInSpeaker);
    }
}

TEST_F(StatusNotifierTest, PassesOnKnownEventsOfTheRightSizeAndRequestsForData) {
    char data[] = "abcd";
    uint32_t uLength = 0;
    RefPtr<IZubAudioEngineSink> pSink;
    Raise([&](auto& sink) {
        // With one byte, types 1 to 5 are passed on; with four bytes only type 1 is. The remaining
        // combinations are dropped but still return success.
        for (const uint32_t uSize : {1u, 4u}) {
            for (uint32_t uEvent = 0; uEvent < 8; ++uEvent) {
                EXPECT_OK(sink.OnAudioEngineEvent(uEvent, data, uSize));
            }
        }
        EXPECT_EQ(sink.OnAudioEngineEvent(1, nullptr, 0), KRO_E_INVALIDPOINTER);
        EXPECT_OK(sink.GetAudioConfigData(2, data, &uLength, 5));
        // Request 2 reached the observer as type 1 and gave 1 * 100 + 5 = 105. Request 3 succeeds
        // without asking the observer, so the length stays at 105.
        EXPECT_OK(sink.GetAudioConfigData(3, data, &uLength, 6));
        // Keeps the sink beyond Uninit, to show that late calls get KRO_E_NOTREADY. It is released
        // before the references are counted, which leaves only m_pNotifier.
        pSink = &sink;
    });
    Lines seen;
    for (const Event& event : m_events.Take()) {
        seen.push_back(std::to_string(event.uType) + event.data);
    }
    EXPECT_EQ(seen, (Lines{"1a", "2a", "3a", "4a", "5a", "1abcd"}));
    EXPECT_EQ(uLength, 105u);

    m_pEngine->Uninit();
    EXPECT_EQ(pSink->OnAudioEngineEvent(1, data, 1), KRO_E_NOTREADY);
    EXPECT_EQ(pSink->GetAudioConfigData(2, data, &uLength, 5), KRO_E_NOTREADY);
    pSink.Reset();
    EXPECT_EQ(m_pNotifier->GetReference(), 1u);
}

}  // namespace
}  // namespace kro::test
