/*
 * Keeps the virtual microphones and speakers of the process and answers queries about them by
 * index, by core id or as a default. Reset plugs in the stock devices; Plug and Unplug then change
 * the lists of plugged devices, while the entries themselves stay known. Each change notes the
 * defaults first, alters the state under the lock and tells the sinks once it is released: of the
 * device, if one came or went, and then of the defaults that differ.
 */
#include "backends/audio/ZubHardware.h"

#include "backends/audio/ZubControl.h"
#include "backends/util/YqProbe.h"
#include "platform/util/YqNeverDestroyed.h"

using zubControl::SetText;

namespace zub {
namespace {

struct StockPair {
    ZubDeviceType eType;
    std::string_view name;
    std::string_view microphoneId;
    std::string_view speakerId;
};

// The order of the rows counts: it gives dwWaveID 0 to 2, and Reset makes row 0 the console
// default and row 1 the communication default of each direction.
constexpr StockPair kStockDevices[] = {
    {ZubDeviceType_BuiltIn, "Built-in", zubControl::kBuiltInMicrophone, zubControl::kBuiltInSpeaker},
    {ZubDeviceType_USB, "USB Headset", zubControl::kUsbMicrophone, zubControl::kUsbSpeaker},
    {ZubDeviceType_Bluetooth, "Bluetooth Headset", zubControl::kBluetoothMicrophone, zubControl::kBluetoothSpeaker},
};

struct DefaultKind {
    ZubDefaultDeviceKind eKind;
    ZubFlow eFlow;
    bool bConsole;
};

// CurrentDefaults fills one slot of Defaults for each row, and AnnounceDefaults finds the kind
// again by the same index, so the number of rows must match the size of Defaults.
constexpr DefaultKind kDefaultKinds[] = {
    {ZubDefaultDevice_Capture, ZubFlow_Capture, true},
    {ZubDefaultDevice_Playback, ZubFlow_Playback, true},
    {ZubDefaultDevice_CommunicationCapture, ZubFlow_Capture, false},
    {ZubDefaultDevice_CommunicationPlayback, ZubFlow_Playback, false},
};

// The USB row with ZubFlow_Capture, for example, gives "Virtual USB Headset Microphone" with
// dwWaveID 1 and the short name "USB Headset".
AudioDeviceDescriptor MakeStockDevice(const StockPair& pair, ZubFlow eFlow) {
    const bool bCapture = eFlow == ZubFlow_Capture;
    const std::string name = "Virtual " + std::string(pair.name) + (bCapture ? " Microphone" : " Speaker");
    AudioDeviceDescriptor device = zubControl::MakeDevice(eFlow, bCapture ? pair.microphoneId : pair.speakerId, name);
    device.deviceType = pair.eType;
    // The row's index by pointer distance, so pair must refer into kStockDevices itself and not to
    // a copy.
    device.dwWaveID = static_cast<int32_t>(&pair - kStockDevices);
    SetText(device.sShortName, device.dwShortNameLen, pair.name);
    if (pair.eType == ZubDeviceType_USB) {
        SetText(device.sUSBSerialNumber, device.dwUSBSerialNumberLen, "VIRTUAL-0001");
    } else if (pair.eType == ZubDeviceType_Bluetooth) {
        device.iBluetoothType = ZubBluetoothType_Classic;
        device.dwDefaultSampleRate = kZubWidebandSampleRate;
        SetText(device.sBluetoothAdapterID, device.dwBluetoothAdapterIDLen, "virtual-adapter-0");
    }
    return device;
}

}  // namespace

// On a null device the caller's descriptor is left as it was.
ZubResult Describe(const CVirtualDevice* pDevice, ZubFlow eFlow, AudioDeviceDescriptor& device) {
    if (!pDevice) {
        return NoDeviceError(eFlow);
    }
    device = pDevice->descriptor.Load();
    return ZUB_OK;
}

CHardware& CHardware::Instance() {
    static CYqNeverDestroyed<CHardware> s_hardware;
    return *s_hardware;
}

ZubResult CHardware::GetCaptureDevice(int32_t iIndex, AudioDeviceDescriptor& device) {
    YQ_PROBE(__func__, iIndex);
    return Describe(At(ZubFlow_Capture, iIndex), ZubFlow_Capture, device);
}

ZubResult CHardware::GetPlayDevice(int32_t iIndex, AudioDeviceDescriptor& device) {
    YQ_PROBE(__func__, iIndex);
    return Describe(At(ZubFlow_Playback, iIndex), ZubFlow_Playback, device);
}

ZubResult CHardware::GetDefaultCaptureDevice(AudioDeviceDescriptor& device, bool bConsole) {
    YQ_PROBE(__func__, bConsole);
    return Describe(Default(ZubFlow_Capture, bConsole), ZubFlow_Capture, device);
}

ZubResult CHardware::GetDefaultPlayDevice(AudioDeviceDescriptor& device, bool bConsole) {
    YQ_PROBE(__func__, bConsole);
    return Describe(Default(ZubFlow_Playback, bConsole), ZubFlow_Playback, device);
}

// The device is its own volume control. The pointer is cleared before the search, and the unnamed
// last argument has no effect.
ZubResult CHardware::GetVolumeControl(const AudioDeviceDescriptor& device, IZUBVolumeControl** ppControl, bool) {
    if (!ppControl) {
        return ZUB_E_INVALID_PARAMETER;
    }
    *ppControl = nullptr;
    YQ_PROBE(__func__, CoreIdOf(device));
    *ppControl = FindPlugged(device, device.flow);
    return *ppControl ? ZUB_OK : ZUB_E_INVALID_DEVICE;
}

ZubResult CHardware::RegisterNotification(IZUBDeviceEnumeratorSink* pSink) {
    YQ_PROBE(__func__);
    return sinks.Add(pSink);
}

// Does not wait for a call in progress, whatever bAtOnce says, so the sink may still be running
// when this returns.
ZubResult CHardware::UnregisterNotification(IZUBDeviceEnumeratorSink* pSink, bool bAtOnce) {
    YqJournal(__func__, bAtOnce);
    return sinks.Remove(pSink);
}

void CHardware::SetOption(uint32_t uValue) {
    YqJournal(__func__, uValue);
}

int32_t CHardware::Count(ZubFlow eFlow) {
    return static_cast<int32_t>(m_state.Lock()->DirectionOf(eFlow).plugged.size());
}

// An index holds only until the next change. With the stock devices, unplugging the built-in one
// moves USB from 1 to 0, and plugging it in again puts it last, at 2.
CVirtualDevice* CHardware::At(ZubFlow eFlow, int32_t iIndex) {
    const auto state = m_state.Lock();
    const std::vector<CVirtualDevice*>& plugged = state->DirectionOf(eFlow).plugged;
    return iIndex >= 0 && iIndex < std::ssize(plugged) ? plugged[static_cast<size_t>(iIndex)] : nullptr;
}

// The address stays good after the lock is released, since a map does not move its entries when
// others are added.
CVirtualDevice* CHardware::Find(std::string_view coreId) {
    const auto state = m_state.Lock();
    const auto it = state->known.find(coreId);
    return it == state->known.end() ? nullptr : &it->second;
}

CVirtualDevice* CHardware::FindPlugged(const AudioDeviceDescriptor& device, int32_t eFlow) {
    CVirtualDevice* pDevice = Find(CoreIdOf(device));
    // An unknown id gives a null pDevice, which is in neither list, so null is the answer then
    // too. Find has released the lock before it is taken again here.
    return std::ranges::count(m_state.Lock()->DirectionOf(eFlow).plugged, pDevice) != 0 ? pDevice : nullptr;
}

CVirtualDevice* CHardware::Default(ZubFlow eFlow, bool bConsole) {
    CVirtualDevice* pDefault = m_state.Lock()->DirectionOf(eFlow).defaults[bConsole];
    // The stored choice survives an unplugging, so the device is the default again as soon as it
    // is plugged back in.
    return pDefault && pDefault->bPlugged ? pDefault : At(eFlow, 0);
}

// The caller holds the lock of m_state. A known id reuses its entry, so older pointers to the
// device see the new descriptor, even when it was plugged in already and false is the answer.
bool CHardware::State::Attach(const AudioDeviceDescriptor& device) {
    CVirtualDevice& entry = known[std::string(CoreIdOf(device))];
    entry.descriptor.Store(device);
    if (entry.bPlugged.exchange(true)) {
        return false;
    }
    DirectionOf(device.flow).plugged.push_back(&entry);
    return true;
}

void CHardware::Plug(const AudioDeviceDescriptor& device) {
    const Defaults before = CurrentDefaults();
    // The lock is a temporary that ends with the condition, so the sinks are called without it and
    // may query the devices.
    if (m_state.Lock()->Attach(device)) {
        sinks.Notify([&](IZUBDeviceEnumeratorSink& sink) { sink.OnDeviceChange(&device, ZubDeviceChange_PluggedIn); });
        AnnounceDefaults(before);
    }
}

void CHardware::Unplug(CVirtualDevice& device) {
    const Defaults before = CurrentDefaults();
    {
        const auto state = m_state.Lock();
        // Of two threads that unplug the same device, only the one that clears the flag goes on,
        // so the sinks hear of it once.
        if (!device.bPlugged.exchange(false)) {
            return;
        }
        // Both directions are searched, because a later Plug with the same id may have replaced
        // the flow in the descriptor.
        for (Direction& direction : state->directions) {
            std::erase(direction.plugged, &device);
        }
    }
    device.Retire();
    const AudioDeviceDescriptor gone = device.descriptor.Load();
    sinks.Notify([&](IZUBDeviceEnumeratorSink& sink) { sink.OnDeviceChange(&gone, ZubDeviceChange_PluggedOut); });
    AnnounceDefaults(before);
}

// An unplugged device may be chosen too; Default then answers the first plugged one until Plug
// brings the chosen one back and announces the change.
void CHardware::SetDefault(CVirtualDevice& device, bool bConsole) {
    const Defaults before = CurrentDefaults();
    const int32_t eFlow = device.descriptor.Lock()->flow;
    m_state.Lock()->DirectionOf(eFlow).defaults[bConsole] = &device;
    AnnounceDefaults(before);
}

CHardware::Defaults CHardware::CurrentDefaults() {
    Defaults defaults;
    std::ranges::transform(kDefaultKinds, defaults.begin(),
                           [&](const DefaultKind& kind) { return Default(kind.eFlow, kind.bConsole); });
    return defaults;
}

// After Reset, unplugging the built-in microphone turns the console capture default into USB and
// is announced; the communication default was USB already, so nothing is said of it.
void CHardware::AnnounceDefaults(const Defaults& before) {
    const Defaults after = CurrentDefaults();
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] != before[i]) {
            sinks.Notify([&](IZUBDeviceEnumeratorSink& sink) { sink.OnDefaultDeviceChange(kDefaultKinds[i].eKind); });
        }
    }
}

// Tells no sinks. Devices added by Plug stay in the map, unplugged, because pointers to them may
// still be held.
void CHardware::Reset() {
    const auto state = m_state.Lock();
    for (auto& [coreId, device] : state->known) {
        // Without this Attach would take the stock devices for plugged in and leave the cleared
        // lists empty, and the defaults below need two entries.
        device.bPlugged = false;
        device.ResetVolumes();
    }
    for (const ZubFlow eFlow : {ZubFlow_Capture, ZubFlow_Playback}) {
        Direction& direction = state->DirectionOf(eFlow);
        direction.plugged.clear();
        for (const StockPair& pair : kStockDevices) {
            state->Attach(MakeStockDevice(pair, eFlow));
        }
        direction.defaults[true] = direction.plugged[0];
        direction.defaults[false] = direction.plugged[1];
    }
}

}  // namespace zub

// Gives a built-in device at the HD rate, which callers may then adjust. The core id "mic" would
// give the GUID "{mic}" and the interface "mic:interface".
AudioDeviceDescriptor zubControl::MakeDevice(ZubFlow eFlow, std::string_view coreId, std::string_view name) {
    AudioDeviceDescriptor device;
    device.flow = eFlow;
    device.deviceType = ZubDeviceType_BuiltIn;
    device.iCategory = 0;
    device.dwDefaultSampleRate = kZubHDSampleRate;
    SetText(device.sCoreID, device.dwCoreIDLen, coreId);
    SetText(device.sGUID, device.dwGUIDLen, "{" + std::string(coreId) + "}");
    SetText(device.sInterfaceID, device.dwInterfaceIDLen, std::string(coreId) + ":interface");
    SetText(device.sFriendlyName, device.dwFriendlyNameLen, name);
    SetText(device.sShortName, device.dwShortNameLen, name);
    return device;
}
