// Parts that the stages (capture, processing, source and listen channels) are built from. Any thread may call them.
#pragma once

#include <atomic>
#include <memory>
#include <span>

#include "backends/util/YqSinks.h"
#include "backends/video/DaxControl.h"
#include "backends/video/Objects.h"
#include "platform/util/YqThread.h"

namespace tolan {

/// The consumers of a stage's pictures, under the rules of IDaxVideoRenderOutput.
class CFanOut {
public:
    KroResult Add(IDaxVideoDeliverer* pDeliverer);
    KroResult Remove(IDaxVideoDeliverer* pDeliverer);
    void Clear() { m_consumers.Clear(); }
    size_t Size() const { return m_consumers.Size(); }
    void SetMinInterval(IDaxVideoDeliverer* pDeliverer, uint32_t uIntervalMs);
    void Deliver(IDaxVideoSample* pSample);

private:
    struct Pace {
        std::atomic<uint32_t> uIntervalMs{0};
        std::atomic<int64_t> iLastMs{0};
    };

    struct Consumer {
        RefPtr<IDaxVideoDeliverer> pDeliverer;
        std::shared_ptr<Pace> pPace;
        bool bWindowLess;

        bool operator==(const Consumer& other) const { return pDeliverer == other.pDeliverer; }
    };

    CYqSinkList<Consumer> m_consumers;
};

/// Whether a stage is running. Its work passes through the gate, and closing waits for work on other threads.
class CGate {
public:
    /// False when it was open.
    bool Open() { return m_open.Add(true); }
    /// False when it was closed.
    bool Close() {
        ++m_uRun;
        return m_open.Remove(true);
    }

    bool IsOpen() const { return !m_open.IsEmpty(); }
    /// Changes at each Close, so work can tell that a callback has stopped the stage, and perhaps started it again.
    uint32_t Run() const { return m_uRun; }

    /// Does the work if the gate is open, and says whether it was.
    template <typename F>
    bool Pass(F&& work) {
        return m_open.ForEach([&](bool) { work(); }) != 0;
    }

private:
    CYqSinkList<bool> m_open;
    std::atomic<uint32_t> m_uRun{0};
};

/// Options or parameters by id, as they were last set.
class CSettings {
public:
    /// With null data the size does not count.
    void Store(uint32_t uId, uint32_t uValue, const void* pData, uint32_t uSize);

    uint32_t Value(uint32_t uId, uint32_t uDefault = 0) const;

    /// Fills the buffer with the stored data, and what is left of it with zeros.
    KroResult Load(uint32_t uId, void* pBuffer, uint32_t uSize) const;

    template <typename T>
    T Data(uint32_t uId) const {
        T value;
        Load(uId, &value, sizeof(value));
        return value;
    }

    daxControl::StoredValues All() const { return m_values.Load(); }

private:
    CYqGuarded<daxControl::StoredValues> m_values;
};

/// How much of something comes in a second. Has no lock of its own.
class CRateMeter {
public:
    void Add(uint64_t uAmount, int64_t iNowMs);
    /// Over the last whole second of activity; during the first one, the amount so far.
    float PerSecond(int64_t iNowMs) const;

private:
    static constexpr int64_t kWindowMs = 1000;

    int64_t m_iStartMs = 0;
    uint64_t m_uSum = 0;
    std::optional<float> m_lastRate;
};

/// For tests: calls the sink of an object that has no thread of its own.
template <typename Slot, typename F>
bool RaiseOnNewThread(Slot& slot, const F& raise) {
    bool bCalled = false;
    SendInvokeEvent(MakeTaskThread("dax-raise").get(), [&] { bCalled = slot.Call(raise); });
    return bCalled;
}

inline constexpr uint32_t kRtpTicksPerMs = 90;

inline void SendAccessUnit(IDaxVideoTransport& transport, const VideoFormat& description,
                           std::span<const uint8_t> stream, bool bKeyFrame) {
    const uint32_t uFlags = EncodedFrame_EndOfPicture | (bKeyFrame ? uint32_t{EncodedFrame_KeyFrame} : 0);
    transport.SendEncodedFrame(&description, stream.data(), static_cast<uint32_t>(stream.size()), uFlags);
}

/// A picture size as the sinks' parameters carry it.
constexpr uint32_t PackSize(uint32_t uWidth, uint32_t uHeight) {
    return uHeight << 16 | uWidth;
}

}  // namespace tolan
