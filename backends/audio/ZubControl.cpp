#include "backends/audio/ZubControl.h"

#include "backends/audio/ZubEngine.h"

using zub::CHardware;

namespace zubControl {
namespace {

/// Runs the closure where a real engine would report from: on a thread that is not the caller's.
template <typename F>
void OnEventThread(F function) {
    SendInvokeEvent(MakeTaskThread("audio-events").get(), function);
}

template <typename Sink>
size_t Raise(zub::CEventSinks<Sink>& sinks, const std::function<void(Sink&)>& raise) {
    size_t uCalls = 0;
    OnEventThread([&] { uCalls = sinks.Notify(raise); });
    return uCalls;
}

/// Answers use(core), or an empty value without that engine.
template <typename F>
auto WithCore(uint32_t uCallId, F use) {
    using Answer = std::invoke_result_t<F, zub::CEngineCore&>;
    const std::shared_ptr<zub::CEngine> pEngine = zub::FindEngine(uCallId);
    return pEngine ? use(pEngine->Core()) : Answer();
}

}  // namespace

void Reset() {
    CHardware::Instance().Reset();
    zub::ResetSignals();
    zub::ProcessSettings().Clear();
}

AudioDeviceDescriptor GetDevice(std::string_view coreId) {
    const zub::CVirtualDevice* pDevice = CHardware::Instance().Find(coreId);
    return pDevice ? pDevice->descriptor.Load() : AudioDeviceDescriptor();
}

void PlugDevice(const AudioDeviceDescriptor& device) {
    OnEventThread([&] { CHardware::Instance().Plug(device); });
}

void UnplugDevice(std::string_view coreId) {
    if (zub::CVirtualDevice* pDevice = CHardware::Instance().Find(coreId)) {
        OnEventThread([&] { CHardware::Instance().Unplug(*pDevice); });
    }
}

void UnplugAll(ZubFlow eFlow) {
    OnEventThread([&] {
        while (zub::CVirtualDevice* pDevice = CHardware::Instance().At(eFlow, 0)) {
            CHardware::Instance().Unplug(*pDevice);
        }
    });
}

void SetDefaultDevice(std::string_view coreId, bool bConsole) {
    if (zub::CVirtualDevice* pDevice = CHardware::Instance().Find(coreId)) {
        OnEventThread([&] { CHardware::Instance().SetDefault(*pDevice, bConsole); });
    }
}

IZUBVolumeControl* GetVolumeControl(std::string_view coreId) {
    return CHardware::Instance().Find(coreId);
}

uint32_t EnumeratorReferences() {
    return CHardware::Instance().References();
}

size_t RaiseOnDeviceSinks(const std::function<void(IZUBDeviceEnumeratorSink&)>& raise) {
    return Raise(CHardware::Instance().sinks, raise);
}

size_t RaiseOnVolumeSinks(std::string_view coreId, const std::function<void(IZUBVolumeControlSink&)>& raise) {
    zub::CVirtualDevice* pDevice = CHardware::Instance().Find(coreId);
    return pDevice ? Raise(pDevice->sinks, raise) : 0;
}

size_t RaiseOnEngineSinks(uint32_t uCallId, const std::function<void(IZubAudioEngineSink&)>& raise) {
    return WithCore(uCallId, [&](zub::CEngineCore& core) { return Raise(core.sinks, raise); });
}

std::shared_ptr<IZubAudioEngine> GetEngine(uint32_t uCallId) {
    return zub::FindEngine(uCallId);
}

uint32_t WrapperShares(uint32_t uCallId) {
    return zub::SharesOf(uCallId);
}

void FollowCommunicationDevices(uint32_t uCallId, bool bFollow) {
    WithCore(uCallId, [&](zub::CEngineCore& core) { core.bFollowsCommunicationDevices = bFollow; });
}

Attachments GetAttachments(uint32_t uCallId) {
    return WithCore(uCallId, [](zub::CEngineCore& core) {
        return Attachments{core.player.ChannelCount(), core.taps.listeners.Size(), core.taps.processors.Size(),
                           core.openDevices.Count(),   core.sender.Platform(),     core.player.Platform()};
    });
}

std::vector<int64_t> Stored(uint32_t uCallId, const std::string& setter, int64_t iKey) {
    return WithCore(uCallId, [&](zub::CEngineCore& core) { return core.settings.Get(setter, iKey); });
}

void Store(uint32_t uCallId, const std::string& name, std::vector<int64_t> values, int64_t iKey) {
    WithCore(uCallId, [&](zub::CEngineCore& core) { core.settings.Assign(name, iKey, values); });
}

std::string ProcessOption(int32_t eOption) {
    return zub::ProcessOption(eOption);
}

void EditAnswers(uint32_t uCallId, const std::string& getter, AnswerEditor editor) {
    WithCore(uCallId, [&](zub::CEngineCore& core) { core.settings.SetEditor(getter, std::move(editor)); });
}

}  // namespace zubControl
