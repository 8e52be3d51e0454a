/*
 * Lists the platform's cameras and hands them out by index as host devices.
 * CreateVideoCaptureEnumerator initialises the enumerator before a host receives it. The first
 * request for the count or a device then reads the platform's list into m_devices, and later
 * requests use that list as long as it is not empty. Cameras that IsIOSCamera recognises are left
 * out, so an index here can differ from the camera's place in the platform's list.
 */
#include "camera/KroCameraFactories.h"
#include "camera/KroCameraLookup.h"
#include "camera/KroVideoCaptureDevice.h"
#include "core/KroOutPointer.h"
#include "core/KroTrace.h"

namespace kro {
namespace {

/// The cameras that were present when it was first asked. Any thread may call it; m_mutex guards the list.
class CKroVideoCaptureDeviceEnumerator final : public CKroObjectOf<IKroMediaDeviceEnumerator> {
public:
    ~CKroVideoCaptureDeviceEnumerator() override { Uninit(); }

    // Only obtains the platform's enumerator; no camera is read until the first request.
    KroResult Init() {
        KRO_DETAIL_THIS("CKroVideoCaptureDeviceEnumerator::Init begin");
        const KroResult result =
            tolan::TolanDaxCreateEnumVideoCapDevice(tolan::CapEnumerator_Cameras, m_pEnumerator.Receive());
        if (result != KRO_S_OK) {
            KRO_ERROR_THIS("CKroVideoCaptureDeviceEnumerator::Init(), TolanDaxCreateEnumVideoCapDevice fail");
            return result;
        }
        KRO_INFO_THIS("CKroVideoCaptureDeviceEnumerator::Init end");
        return KRO_S_OK;
    }

    KroResult GetDeviceNumber(int32_t* pNumber) override {
        if (!pNumber) {
            return KRO_E_INVALIDARG;
        }
        const std::lock_guard lock(m_mutex);
        // An empty list counts as not yet read, so with no cameras found each call tries again.
        // Once it has entries it is not read again, and indexes stay stable.
        const KroResult result = m_devices.empty() ? FillList() : KRO_S_OK;
        return result == KRO_S_OK ? WriteOut(pNumber, static_cast<int32_t>(m_devices.size())) : result;
    }

    KroResult GetDevice(int32_t iIndex, IKroMediaDevice** ppDevice) override {
        static CallCounter s_successes;
        if (!ppDevice) {
            return KRO_E_INVALIDARG;
        }
        // GetDeviceNumber takes m_mutex again on this thread, so the mutex has to be recursive.
        // Holding it here keeps the list the same between the count and the hand-out.
        const std::lock_guard lock(m_mutex);
        int32_t iCount = 0;
        // Called because it fills the list if needed; the count itself only serves the log line
        // below.
        if (GetDeviceNumber(&iCount) != KRO_S_OK) {
            KRO_ERROR_THIS("CKroVideoCaptureDeviceEnumerator::GetDevice FAILED, GetDeviceNumber fail");
            return KRO_E_FAIL;
        }
        if (HandOutAt(m_devices, iIndex, ppDevice) != KRO_S_OK) {
            KRO_ERROR_THIS("CKroVideoCaptureDeviceEnumerator::GetDevice FAILED, index is invalid, index="
                           << iIndex << ",num=" << iCount);
            return KRO_E_FAIL;
        }
        if (s_successes.Every(kCameraLogPeriod)) {
            KRO_INFO_THIS("CKroVideoCaptureDeviceEnumerator::GetDevice Success, iIndex is " << iIndex);
        }
        return KRO_S_OK;
    }

    bool IsSameUSBDevice(IKroMediaDevice*, IKroMediaDevice*) override { return false; }
    void SetEnumeratorOption(uint32_t) override {}

private:
    // Must be called with m_mutex held, as it changes m_devices.
    KroResult FillList() {
        KroResult lastAnswer = KRO_S_OK;
        RefPtr<tolan::IDaxVideoCapDevice> pCamera;
        while (m_pEnumerator && (lastAnswer = m_pEnumerator->Next(pCamera.Receive())) == KRO_S_OK) {
            if (!pCamera) {
                KRO_ERROR_THIS("CKroVideoCaptureDeviceEnumerator::GetDeviceNumber fail, pCapDevice = NULL");
                return KRO_E_FAIL;
            }
            // Skipped before a device object is made, so it affects neither count nor index. If
            // the platform lists A, an iOS camera and B, the count is 2 and index 1 is B.
            if (IsIOSCamera(*pCamera)) {
                continue;
            }
            RefPtr<IKroMediaDevice> pDevice = MakeRef<CKroVideoCaptureDevice>(pCamera.Get());
            if (!pDevice) {
                KRO_ERROR_THIS("CKroVideoCaptureDeviceEnumerator::GetDeviceNumber fail, OutOfMemory");
                return KRO_E_OUTOFMEMORY;
            }
            m_devices.push_back(std::move(pDevice));
        }
        // The code that ended the loop is only logged, and the list is taken as it stands. Without
        // a platform enumerator the loop does not run.
        KRO_INFO_THIS("CKroVideoCaptureDeviceEnumerator::GetDeviceNumber, DeviceNumber is "
                      << m_devices.size() << ", KRORESULT is " << lastAnswer);
        return KRO_S_OK;
    }

    // Runs only from the destructor and so takes no lock. The devices are released before the
    // enumerator they came from; one that a host still holds lives on through the host's
    // reference.
    void Uninit() {
        KRO_DETAIL_THIS("CKroVideoCaptureDeviceEnumerator::Uninit begin");
        for (RefPtr<IKroMediaDevice>& pDevice : m_devices) {
            pDevice.Reset();
            KRO_DETAIL_THIS("CKroVideoCaptureDeviceEnumerator::Uninit, release camera device");
        }
        m_pEnumerator.Reset();
        KRO_INFO_THIS("CKroVideoCaptureDeviceEnumerator::Uninit end");
    }

    CYqMutexThreadRecursive m_mutex;
    std::vector<RefPtr<IKroMediaDevice>> m_devices;
    RefPtr<tolan::IDaxEnumVideoCapDevice> m_pEnumerator;
};

}  // namespace

KroResult CreateVideoCaptureEnumerator(IKroMediaDeviceEnumerator** ppEnumerator) {
    KRO_INFO("CreateVideoCaptureEnumerator");
    if (!ppEnumerator) {
        return KRO_E_INVALIDARG;
    }
    const auto pEnumerator = MakeRef<CKroVideoCaptureDeviceEnumerator>();
    // A failed allocation skips Init and passes this test, which leaves the null pointer to
    // HandOut. If Init fails, the local reference releases the object and the host receives
    // nothing.
    if (const KroResult result = pEnumerator ? pEnumerator->Init() : KRO_S_OK; result != KRO_S_OK) {
        KRO_ERROR("CreateVideoCaptureEnumerator, Android. Init() fail, ret=" << result);
        return result;
    }
    return HandOut(pEnumerator, ppEnumerator);
}

}  // namespace kro
