// What the tests of the screen capture engines put around them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "backends/util/YqControl.h"
#include "backends/util/YqProbe.h"
#include "kro/KroScreenCapture.h"
#include "platform/video/DaxDeliverer.h"
#include "platform/video/DaxObject.h"
#include "support/Engine.h"
#include "support/Recorder.h"
#include "support/Results.h"
#include "support/TraceRecorder.h"

namespace kro::test {

/// Writes each notification down as "name a b ...", once the callback thread has run.
class CaptureLog final : public IKroScreenCaptureEngineEventObserver {
public:
    std::vector<std::string> Take() {
        // Without this, notifications still waiting for the callback thread would be missing from
        // the list and turn up in the next one.
        yqControl::Settle();
        return m_lines.Take();
    }

    KroResult OnCaptureStatus(IKroMediaEventNotifier*, eKroExternalCapturerStatus eStatus) override {
        return Add("status", {eStatus});
    }
    KroResult OnCaptureSourceNotify(IKroMediaEventNotifier*, const uint64_t* pWindows, uint32_t uCount) override {
        // Pointers cannot become int64_t elements, so the braces select the constructor that
        // copies a range. A null list must come with a count of 0, which makes the range empty.
        return Add(pWindows ? "windows" : "no windows", {pWindows, pWindows + uCount});
    }
    KroResult OnCaptureSizeChanged(IKroMediaEventNotifier*, const uint32_t* pSize) override {
        return Add("size", {pSize[0], pSize[1]});
    }
    KroResult OnCaptureError(IKroMediaEventNotifier*, KroResult error) override { return Add("error", {error}); }
    KroResult OnCaptureRegionChanged(IKroMediaEventNotifier*, uint32_t x, uint32_t y, uint32_t uWidth,
                                     uint32_t uHeight) override {
        return Add("region", {x, y, uWidth, uHeight});
    }
    KroResult OnCaptureEvent(IKroMediaEventNotifier*, uint32_t uType, uint32_t uData, void*) override {
        // Read as signed, so 0xFFFFFFFF is written as -1.
        return Add("event", {uType, static_cast<int32_t>(uData)});
    }

    // Runs inside the notification, on the thread that delivers it, and the engine gets its answer
    // only afterwards.
    std::function<void()> onNotification;

private:
    // "size" with {640, 360} becomes "size 640 360"; without values the name stands alone.
    KroResult Add(std::string line, const std::vector<int64_t>& values) {
        for (const int64_t iValue : values) {
            line += " " + std::to_string(iValue);
        }
        // Recorded before the hook runs, so the hook already finds its own line.
        m_lines.Add(line);
        if (onNotification) {
            onNotification();
        }
        return KRO_S_OK;
    }

    Recorder<std::string> m_lines;
};

/// A delivered sample.
struct CapturedPicture {
    // The default member initialisers run before this body, so what the sample reports replaces
    // the zeros.
    explicit CapturedPicture(tolan::IDaxVideoSample* p) : pSample(p) {
        p->GetVideoFormat(&format);
        p->GetBufferPointer(&pData);
        p->GetSampleInfo(&uStride);
        p->GetPayloadLength(&uLength);
    }

    std::pair<int32_t, int32_t> Size() const { return {format.iWidth, format.iHeight}; }

    /// 0xRRGGBB of a bottom-up BGRA picture; y counts from the top.
    uint32_t At(int32_t x, int32_t y) const {
        // Row 0 in memory is the lowest one. In a picture 360 high, y = 10 is row 360 - 1 - 10 =
        // 349, and x = 10 starts 40 bytes into it. Nothing checks the range, so x and y must lie
        // inside the picture.
        const uint8_t* p = pData + static_cast<size_t>(format.iHeight - 1 - y) * uStride + static_cast<size_t>(x) * 4;
        // The bytes lie as blue, green, red, alpha: 0x56, 0x34, 0x12 give 0x123456, and alpha is
        // dropped.
        return static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
    }

    // The reference keeps alive the buffer that pData points into, also for copies of this struct.
    RefPtr<tolan::IDaxVideoSample> pSample;
    tolan::VideoFormat format{};
    uint8_t* pData = nullptr;
    uint32_t uStride = 0;
    uint32_t uLength = 0;
};

/// Serves as an engine's own deliverer or as an appended one.
class PictureSink final
    : public tolan::CVxObject<Offers<>, tolan::IDaxVideoDeliverer, IKroAsScreenCaptureEngineDeliverer> {
public:
    KroResult DeliverImage(tolan::IDaxVideoSample* pSample) override {
        // Stored before the hook runs, so a test can see the picture while the hook still holds up
        // the delivery.
        pictures.Add(CapturedPicture(pSample));
        if (onPicture) {
            onPicture();
        }
        return KRO_S_OK;
    }

    Recorder<CapturedPicture> pictures;
    // Set it before the engine starts, as the delivering thread reads it without a lock.
    std::function<void()> onPicture;
};

/// The initialised library, with a clock that only the test moves.
class CaptureTest : public testing::Test {
protected:
    // Runs before the members are destroyed, so the library is still initialised here.
    ~CaptureTest() override { yqControl::ResetMachine(); }

    // Declared first and so destroyed last: the clock, the probe, the trace and the members of
    // derived fixtures are gone before the library is.
    Library library;
    yqControl::FrozenClock clock;
    CYqProbe probe;
    TraceRecorder trace;
};

}  // namespace kro::test
