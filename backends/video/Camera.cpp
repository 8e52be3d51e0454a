/*
 * Keeps the process-wide list of virtual cameras and lets callers enumerate, query and watch them.
 * The daxControl functions change that list; plugging and unplugging also tell the registered
 * sinks. An enumerator works on a copy of the list, whereas starting a camera looks its name up
 * afresh, so an object kept from before an unplugging fails until a camera of that name is back.
 * The picture a camera shows is computed from its size and timestamp alone.
 */
#include "backends/video/Camera.h"

#include <algorithm>
#include <string_view>

#include "backends/util/YqSinks.h"
#include "backends/video/PictureOps.h"
#include "platform/util/YqThread.h"

namespace tolan {
namespace {

using Cameras = std::vector<RefPtr<CCamera>>;

// Made on first use, with camera 0 already plugged in.
CYqGuarded<Cameras>& TheCameras() {
    static CYqNeverDestroyed<CYqGuarded<Cameras>> s_cameras(Cameras{MakeRef<CCamera>(daxControl::MakeCamera(0))});
    return *s_cameras;
}

// The reference it returns keeps the camera alive after it has left the list. Of several with the
// same name, the first is found.
RefPtr<CCamera> FindCamera(const std::string& uniqueName) {
    const auto cameras = TheCameras().Lock();
    const auto it = std::ranges::find(*cameras, uniqueName, [](const auto& p) { return p->Description().uniqueName; });
    return it == cameras->end() ? nullptr : *it;
}

// On entry *pLength is the size of the buffer, on success the length of the text without its
// terminator.
KroResult AnswerText(std::string_view text, char* pBuffer, int32_t* pLength) {
    if (!pBuffer || !pLength) {
        return KRO_E_INVALIDARG;
    }
    // The terminator needs a byte too: "1.0" takes a buffer of 4, and 3 is refused with nothing
    // written. The comparison minds the sign, so a negative length is refused instead of passing
    // as a huge one.
    if (std::cmp_less_equal(*pLength, text.size())) {
        return KRO_E_OUTOFMEMORY;
    }
    *std::ranges::copy(text, pBuffer).out = '\0';
    return Answer(pLength, static_cast<int32_t>(text.size()));
}

class CCameraEnumerator final : public CVxObject<Offers<>, IDaxEnumVideoCapDevice> {
public:
    explicit CCameraEnumerator(uint32_t eKind) : m_cameras(TheCameras().Load()) {
        std::erase_if(m_cameras, [&](const auto& p) { return p->Description().eEnumerator != eKind; });
    }

    KroResult Next(IDaxVideoCapDevice** ppDevice) override {
        YQ_PROBE("CameraEnumerator::Next");
        if (!ppDevice) {
            return KRO_E_INVALIDARG;
        }
        // The atomic step gives concurrent callers different cameras. Past the end each call
        // answers KRO_E_NOTFOUND. The caller gets a reference of its own and must release it.
        const size_t uIndex = m_uNext++;
        return uIndex < m_cameras.size() ? Answer(ppDevice, RefPtr(m_cameras[uIndex]).Detach()) : KRO_E_NOTFOUND;
    }

private:
    Cameras m_cameras;  ///< Fixed after construction.
    std::atomic<size_t> m_uNext{0};
};

// The notifier's address is part of the entry, so a sink registered through two notifiers has two
// entries, and the end of one notifier leaves the other's in place.
CYqSinkList<std::pair<const void*, IDaxVideoCapDeviceNotifierSink*>>& TheNotifierSinks() {
    static CYqNeverDestroyed<CYqSinkList<std::pair<const void*, IDaxVideoCapDeviceNotifierSink*>>> s_sinks;
    return *s_sinks;
}

/// Its sink's membership of the process-wide list.
class CCameraNotifier final : public CVxObject<Offers<>, IDaxVideoCapDevicesNotifier> {
public:
    explicit CCameraNotifier(IDaxVideoCapDeviceNotifierSink* pSink) : m_pSink(pSink) {
        TheNotifierSinks().Add({this, m_pSink});
    }
    ~CCameraNotifier() override { TheNotifierSinks().Remove({this, m_pSink}); }

private:
    // Not owned: the sink must outlive the notifier.
    IDaxVideoCapDeviceNotifierSink* const m_pSink;
};

}  // namespace

KroResult CCamera::QueryInterface(const _tagUUID& iid, void** ppInterface) {
    // A camera without a position refuses every interface, whatever the iid.
    return m_description.position ? CKroObject::QueryInterface(iid, ppInterface) : KRO_E_NOTAVAILABLE;
}

KroResult CCamera::GetUniqueName(char* pName, int32_t* pLength) {
    YQ_PROBE("Camera::GetUniqueName");
    return AnswerText(m_description.uniqueName, pName, pLength);
}

KroResult CCamera::GetFriendlyName(char* pName, int32_t* pLength) {
    YQ_PROBE("Camera::GetFriendlyName");
    return AnswerText(m_description.friendlyName, pName, pLength);
}

KroResult CCamera::GetCapabilities(int32_t iIndex, KroVideoCapability* pCapability) {
    YQ_PROBE("Camera::GetCapabilities", iIndex);
    // A negative index turns into a huge one, so the single comparison below rejects it too.
    const auto uIndex = static_cast<size_t>(iIndex);
    const auto& capabilities = m_description.capabilities;
    return uIndex < capabilities.size() ? Answer(pCapability, capabilities[uIndex]) : KRO_E_NOTFOUND;
}

KroResult CCamera::IsSameDevice(const char* pUniqueName, int32_t iLength) {
    if (!pUniqueName || iLength < 0) {
        return KRO_E_INVALIDARG;
    }
    // The length may count the terminator, or be that of the whole buffer.
    const std::string_view name(pUniqueName, strnlen(pUniqueName, static_cast<size_t>(iLength)));
    return name == m_description.uniqueName ? KRO_S_OK : KRO_E_FAIL;
}

KroResult CCamera::GetDriverInfo(char* pProvider, int32_t* pProviderLength, char* pVersion, int32_t* pVersionLength) {
    YQ_PROBE("Camera::GetDriverInfo");
    const KroResult result = AnswerText("Virtual camera driver", pProvider, pProviderLength);
    // The version is written only once the provider has been; if the version then fails, the
    // provider's text stays written.
    return result == KRO_S_OK ? AnswerText("1.0", pVersion, pVersionLength) : result;
}

// The queued failures are those of the camera now in the list, not of this object. Each attempt
// uses up one: after two calls of FailNextStart the next two starts give those results and the
// third succeeds. PlugCamera makes a new object, whose queue is empty.
KroResult CCamera::TryStart() const {
    const RefPtr<CCamera> pPresent = FindCamera(m_description.uniqueName);
    if (!pPresent) {
        return KRO_E_CAMERA_DIED;
    }
    const auto failures = pPresent->m_startFailures.Lock();
    if (failures->empty()) {
        return KRO_S_OK;
    }
    const KroResult result = failures->front();
    failures->pop_front();
    return result;
}

void PaintCameraPicture(const Picture& picture, uint32_t uTimestamp) {
    constexpr uint32_t kBlack = 16;
    constexpr uint32_t kGradientRange = 180;
    constexpr uint8_t kWhite = 235;
    constexpr uint8_t kTint[] = {112, 144};
    constexpr uint32_t kMsPerPixel = 8;

    const Channel& luma = picture.channels[0];
    for (uint32_t x = 0; x < luma.uWidth; ++x) {
        // At a width of 640 the luma runs from 16 at x = 0 through 106 at x = 320 to 195 at x =
        // 639. The width must not be 0, as the square's position below is taken modulo it.
        luma.At(x, 0) = static_cast<uint8_t>(kBlack + x * kGradientRange / luma.uWidth);
    }
    for (uint32_t y = 1; y < luma.uHeight; ++y) {
        std::memcpy(luma.Row(y), luma.Row(0), luma.uWidth);
    }
    FillChannel(picture.channels[1], kTint[0]);
    FillChannel(picture.channels[2], kTint[1]);

    // A white square a quarter of the height moves right by one pixel every 8 ms. At 640x360 and
    // timestamp 1000 its side is 90 and its centre lies at 125, so it covers x from 80 to 170 and
    // y from 90 to 180. Its left edge ranges from -45 to 594, so the rectangle may reach past
    // either side of the picture; hence the signed arithmetic.
    const auto iSide = static_cast<int32_t>(luma.uHeight / 4);
    const auto iLeft = static_cast<int32_t>(uTimestamp / kMsPerPixel % luma.uWidth) - iSide / 2;
    FillChannel(luma, {iLeft, iSide, iLeft + iSide, 2 * iSide}, kWhite);
}

KroResult TolanDaxCreateEnumVideoCapDevice(uint32_t eKind, IDaxEnumVideoCapDevice** ppEnumerator) {
    YQ_PROBE("TolanDaxCreateEnumVideoCapDevice", eKind);
    return HandOut<CCameraEnumerator>(ppEnumerator, eKind);
}

KroResult TolanDaxCreateVideoCapDevicesNotifier(uint32_t eKind, IDaxVideoCapDeviceNotifierSink* pSink,
                                                IDaxVideoCapDevicesNotifier** ppNotifier) {
    YQ_PROBE("TolanDaxCreateVideoCapDevicesNotifier", eKind);
    return pSink ? HandOut<CCameraNotifier>(ppNotifier, pSink) : KRO_E_INVALIDARG;
}

}  // namespace tolan

using namespace tolan;

daxControl::Camera daxControl::MakeCamera(uint32_t uNumber) {
    constexpr std::pair<uint32_t, uint32_t> kSizes[] = {{160, 90},   {320, 180},   {640, 360},
                                                        {1280, 720}, {1920, 1080}, {3840, 2160}};
    const std::string number = std::to_string(uNumber);
    Camera camera;
    // The number makes the name unique, and it is by this name that cameras are found, unplugged
    // and started.
    camera.uniqueName = R"(\\?\virtual#camera#)" + number + "#{5a1c0de0-7e57-4ca3-8e0a-000000000001}";
    camera.friendlyName = "Virtual Camera " + number;
    for (const auto& size : kSizes) {
        camera.capabilities.push_back({KroI420, size.first, size.second, 5, 30});
    }
    return camera;
}

// The objects are made before the list is touched. Unlike plugging and unplugging, this tells no
// sink and stops no engine.
void daxControl::SetCameras(const std::vector<Camera>& cameras) {
    Cameras objects;
    for (const Camera& camera : cameras) {
        objects.push_back(MakeRef<CCamera>(camera));
    }
    TheCameras().Store(std::move(objects));
}

void daxControl::PlugCamera(const Camera& camera) {
    // The lock ends with this statement, so a sink told of the camera below can enumerate the list
    // without a deadlock.
    TheCameras().Lock()->push_back(MakeRef<CCamera>(camera));
    RaiseCameraNotify(camera.uniqueName, CameraNotify_Added);
}

void daxControl::UnplugCamera(const std::string& uniqueName) {
    const RefPtr<CCamera> pCamera = FindCamera(uniqueName);
    // The camera leaves the list before its engines are stopped, so an attempt to start it again
    // already gets KRO_E_CAMERA_DIED. With an unknown name nothing is erased, yet the engines'
    // stop and the notification still follow.
    std::erase(*TheCameras().Lock(), pCamera);
    KillCaptureEngines(uniqueName);
    RaiseCameraNotify(uniqueName, CameraNotify_Removed);
}

void daxControl::RaiseCameraNotify(const std::string& uniqueName, int32_t iType) {
    // The sinks run on a thread made for this one call. The lambda refers to the caller's
    // variables, so it must have finished when the call returns.
    SendInvokeEvent(MakeTaskThread("dax-devices").get(), [&] {
        TheNotifierSinks().ForEach([&](const auto& entry) {
            entry.second->OnCameraNotify(uniqueName.c_str(), static_cast<int32_t>(uniqueName.size()), iType);
        });
    });
}

// An unknown name is ignored.
void daxControl::FailNextStart(const std::string& uniqueName, KroResult result) {
    if (const RefPtr<CCamera> pCamera = FindCamera(uniqueName)) {
        pCamera->FailNextStart(result);
    }
}

std::vector<uint8_t> daxControl::CameraPicture(uint32_t uWidth, uint32_t uHeight, uint32_t uTimestamp) {
    const std::optional<COwnedPicture> picture = COwnedPicture::Create(KroI420, uWidth, uHeight);
    // No picture of that size can be made: the answer is empty.
    if (!picture) {
        return {};
    }
    PaintCameraPicture(picture->View(), uTimestamp);
    return picture->Bytes();
}
